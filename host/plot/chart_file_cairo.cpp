// The chart drawing, with cairo: one drawing of the chart's layout goes to
// an SVG or PDF surface, or to an image surface saved as PNG.
#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "host/formats/output_file.h"
#include "host/plot/chart_file.h"

namespace velk::host {

namespace {

struct Colour {
    double r, g, b;
};
// Distinct for the colour-blind as well (the Okabe-Ito palette).
constexpr Colour kPalette[] = {{0.00, 0.45, 0.70}, {0.84, 0.37, 0.00}, {0.00, 0.62, 0.45},
                               {0.80, 0.47, 0.65}, {0.94, 0.89, 0.26}, {0.34, 0.71, 0.91},
                               {0.90, 0.62, 0.00}, {0.00, 0.00, 0.00}};
constexpr Colour kGrey{0.85, 0.85, 0.85}, kInk{0.15, 0.15, 0.15}, kGuide{0.45, 0.45, 0.45};

class Drawing {
public:
    explicit Drawing(cairo_t *cr) : cr_(cr) {}

    void colour(const Colour &c, double alpha = 1) {
        cairo_set_source_rgba(cr_, c.r, c.g, c.b, alpha);
    }

    void text(const PlacedText &text) {
        if (text.words.empty()) return;
        cairo_save(cr_);
        cairo_translate(cr_, text.x, text.y);
        if (text.upright) cairo_rotate(cr_, -M_PI / 2);
        font(text.size, text.bold);
        cairo_text_extents_t extents;
        cairo_text_extents(cr_, text.words.c_str(), &extents);
        cairo_move_to(cr_, -text.align * extents.x_advance - extents.x_bearing,
                      -extents.height / 2 - extents.y_bearing);
        cairo_show_text(cr_, text.words.c_str());
        cairo_restore(cr_);
    }

    double text_width(const std::string &words, double size) {
        font(size, false);
        cairo_text_extents_t extents;
        cairo_text_extents(cr_, words.c_str(), &extents);
        return extents.x_advance;
    }

    void line(double x0, double y0, double x1, double y1, double width) {
        cairo_set_line_width(cr_, width);
        cairo_move_to(cr_, x0, y0);
        cairo_line_to(cr_, x1, y1);
        cairo_stroke(cr_);
    }

    void mark(double x, double y, bool filled) {
        cairo_new_sub_path(cr_);
        cairo_arc(cr_, x, y, 3.5, 0, 2 * M_PI);
        cairo_set_line_width(cr_, 1.5);
        if (filled)
            cairo_fill(cr_);
        else
            cairo_stroke(cr_);
    }

    void plot_area(const ChartLayout &layout) {
        cairo_rectangle(cr_, layout.left, layout.top, layout.right - layout.left,
                        layout.bottom - layout.top);
    }

    cairo_t *context() const { return cr_; }

private:
    void font(double size, bool bold) {
        cairo_select_font_face(cr_, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                               bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr_, size);
    }

    cairo_t *cr_;
};

void draw_axes(Drawing &draw, const ChartLayout &layout) {
    for (const ChartTick &tick : layout.x_ticks) {
        if (!tick.minor) {
            draw.colour(kGrey);
            draw.line(tick.at, layout.top, tick.at, layout.bottom, 1);
        }
        draw.colour(kInk);
        draw.line(tick.at, layout.bottom, tick.at, layout.bottom + (tick.minor ? 3 : 5),
                  tick.minor ? 0.8 : 1);
    }
    for (const ChartTick &tick : layout.y_ticks) {
        if (!tick.minor) {
            draw.colour(kGrey);
            draw.line(layout.left, tick.at, layout.right, tick.at, 1);
        }
        draw.colour(kInk);
        draw.line(layout.left - (tick.minor ? 3 : 5), tick.at, layout.left, tick.at,
                  tick.minor ? 0.8 : 1);
    }
    draw.colour(kInk);
    cairo_set_line_width(draw.context(), 1.2);
    draw.plot_area(layout);
    cairo_stroke(draw.context());
    for (const PlacedText &text : layout.texts) draw.text(text);
}

// The guides and the curves, clipped to the plot area.
void draw_data(Drawing &draw, const ChartLayout &layout) {
    cairo_t *cr = draw.context();
    cairo_save(cr);
    draw.plot_area(layout);
    cairo_clip(cr);
    const double dash[] = {5, 4};
    for (const PlacedGuide &guide : layout.guides) {
        draw.colour(kGuide);
        cairo_set_dash(cr, dash, 2, 0);
        draw.line(guide.from.first, guide.from.second, guide.to.first, guide.to.second, 1.2);
        cairo_set_dash(cr, nullptr, 0, 0);
        draw.text(guide.label);
    }
    for (const PlacedSeries &series : layout.series) {
        draw.colour(kPalette[series.colour % std::size(kPalette)]);
        if (series.joined && !series.points.empty()) {
            cairo_set_line_width(cr, 2);
            cairo_move_to(cr, series.points[0].first, series.points[0].second);
            for (auto [x, y] : series.points) cairo_line_to(cr, x, y);
            cairo_stroke(cr);
        }
        if (series.marked)
            for (auto [x, y] : series.points) draw.mark(x, y, series.filled);
    }
    cairo_restore(cr);
    draw.colour(kInk);
    for (const PlacedText &text : layout.empty_note) draw.text(text);
}

// The legend, top left inside the plot area, on a white card: an entry for
// each series drawn.
void draw_legend(Drawing &draw, const ChartLayout &layout) {
    if (layout.series.empty()) return;
    cairo_t *cr = draw.context();
    double width = 0;
    for (const PlacedSeries &series : layout.series)
        width = std::max(width, draw.text_width(series.label, 12));
    double x0 = layout.left + 12, y0 = layout.top + 12, row = 20;
    double height = row * double(layout.series.size()) + 8;
    cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
    cairo_rectangle(cr, x0, y0, width + 48, height);
    cairo_fill_preserve(cr);
    draw.colour(kGrey);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    for (size_t i = 0; i < layout.series.size(); ++i) {
        const PlacedSeries &series = layout.series[i];
        double y = y0 + 4 + row * (double(i) + 0.5);
        draw.colour(kPalette[series.colour % std::size(kPalette)]);
        if (series.joined)
            draw.line(x0 + 8, y, x0 + 32, y, 2);
        else
            draw.mark(x0 + 20, y, series.filled);
        draw.colour(kInk);
        draw.text({series.label, x0 + 40, y, 12, 0});
    }
}

void draw_layout(cairo_t *cr, const ChartLayout &layout) {
    Drawing draw(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    draw_axes(draw, layout);
    draw_data(draw, layout);
    draw_legend(draw, layout);
}

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using Context = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

// cairo writes a picture through this, into memory; the file is written
// whole afterwards, as every velk output is.
cairo_status_t append_bytes(void *closure, const unsigned char *data, unsigned int length) {
    static_cast<std::string *>(closure)->append(reinterpret_cast<const char *>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

void check(cairo_status_t status, const std::string &name) {
    if (status != CAIRO_STATUS_SUCCESS)
        throw OutputError("cannot draw the picture " + name + ": " +
                          cairo_status_to_string(status) + ".");
}

cairo_surface_t *surface_for(PictureForm form, ChartSize size, std::string &bytes) {
    switch (form) {
        case PictureForm::Svg:
            return cairo_svg_surface_create_for_stream(append_bytes, &bytes, size.width,
                                                       size.height);
        case PictureForm::Pdf:
            return cairo_pdf_surface_create_for_stream(append_bytes, &bytes, size.width,
                                                       size.height);
        case PictureForm::Png:
            break;
    }
    return cairo_image_surface_create(CAIRO_FORMAT_RGB24, size.width, size.height);
}

}  // namespace

bool plotting_available() { return true; }

std::string chart_picture(const Chart &chart, PictureForm form, ChartSize size,
                          const std::string &name) {
    ChartLayout layout = lay_out_chart(chart, size);
    std::string bytes;
    Surface surface(surface_for(form, size, bytes), cairo_surface_destroy);
    check(cairo_surface_status(surface.get()), name);
    {
        Context cr(cairo_create(surface.get()), cairo_destroy);
        draw_layout(cr.get(), layout);
        check(cairo_status(cr.get()), name);
    }
    if (form == PictureForm::Png)
        check(cairo_surface_write_to_png_stream(surface.get(), append_bytes, &bytes), name);
    cairo_surface_finish(surface.get());
    check(cairo_surface_status(surface.get()), name);
    surface.reset();
    // velk draws a few pictures a run: hand back the font caches that cairo
    // and fontconfig keep for the process, so that a leak check sees none.
    cairo_debug_reset_static_data();
    FcFini();
    return bytes;
}

}  // namespace velk::host
