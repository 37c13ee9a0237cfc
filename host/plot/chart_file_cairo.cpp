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
#include <vector>

#include "host/formats/output_file.h"
#include "host/plot/chart_file.h"

namespace velk::host {

namespace {

// Turns a Chart into the bytes of an SVG, PDF or PNG picture. chart_picture lays the chart out,
// makes a surface for the form and gives a cairo context to draw_layout, which paints the axes,
// then the data, then the legend through one Drawing. Colour, line width, dashes and font are
// state of that shared context and last until changed, so the steps set them before drawing and
// switch dashes off after use. The bytes gather in a string through append_bytes, and a cairo
// failure becomes an OutputError in check.
struct Colour {
    double r, g, b;
};
// Distinct for the colour-blind as well (the Okabe-Ito palette), without
// its yellow, which is faint on white; each series also has its own mark
// and dashes, so that a print in grey tells them apart.
constexpr Colour kPalette[] = {{0.00, 0.45, 0.70}, {0.84, 0.37, 0.00}, {0.00, 0.62, 0.45},
                               {0.80, 0.47, 0.65}, {0.34, 0.71, 0.91}, {0.90, 0.62, 0.00},
                               {0.00, 0.00, 0.00}};
enum class Shape { Circle, Square, Triangle, Diamond, Down, Plus, Cross };
// Picked by a series' style modulo 7, as are the dashes; lay_out_chart gives colour and style the
// same index, so an eighth series (index 7) looks just like the first.
constexpr Shape kShapes[] = {Shape::Circle, Shape::Square, Shape::Triangle, Shape::Diamond,
                             Shape::Down,   Shape::Plus,   Shape::Cross};
// On and off lengths of each series' line; {} for solid.
const std::vector<double> kDashes[] = {{},      {7, 3},       {2, 2.5}, {8, 3, 2, 3},
                                       {12, 4}, {4, 2, 1, 2}, {1, 3}};
constexpr Colour kGrey{0.85, 0.85, 0.85}, kInk{0.15, 0.15, 0.15}, kGuide{0.45, 0.45, 0.45};

// A thin layer over a cairo context that it borrows: the context must outlive it, and nothing here
// destroys it.
class Drawing {
public:
    explicit Drawing(cairo_t *cr) : cr_(cr) {}

    void colour(const Colour &c, double alpha = 1) {
        cairo_set_source_rgba(cr_, c.r, c.g, c.b, alpha);
    }

    void text(const PlacedText &text) {
        if (text.words.empty()) return;
        cairo_save(cr_);
        // With the origin moved to the anchor and turned there, the offsets below work the same
        // for level and upright text. Since y grows downwards, the negative angle turns
        // anticlockwise.
        cairo_translate(cr_, text.x, text.y);
        if (text.upright) cairo_rotate(cr_, -M_PI / 2);
        font(text.size, text.bold);
        cairo_text_extents_t extents;
        cairo_text_extents(cr_, text.words.c_str(), &extents);
        // cairo places text by its baseline, so the bearings are taken off to centre the ink on
        // the anchor. With a height of 10 and a y_bearing of -10 the baseline goes to +5 and the
        // ink spans -5 to 5.
        cairo_move_to(cr_, -text.align * extents.x_advance - extents.x_bearing,
                      -extents.height / 2 - extents.y_bearing);
        cairo_show_text(cr_, text.words.c_str());
        cairo_restore(cr_);
    }

    // Measures in the regular weight, so it fits only text that is drawn without bold; it also
    // leaves that font set on the context.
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

    // Draws in the current colour, centred on the point. Dashes must be off, or the outline of an
    // unfilled mark would be broken up.
    void mark(double x, double y, bool filled, size_t style = 0) {
        Shape shape = kShapes[style % std::size(kShapes)];
        const double r = 3.8;
        // cairo_arc joins its start to the current point with a line, and cairo_show_text leaves
        // such a point behind; a new sub-path keeps a circle free of that stray line.
        cairo_new_sub_path(cr_);
        switch (shape) {
            case Shape::Circle:
                cairo_arc(cr_, x, y, r, 0, 2 * M_PI);
                break;
            case Shape::Square:
                cairo_rectangle(cr_, x - r * 0.85, y - r * 0.85, 1.7 * r, 1.7 * r);
                break;
            case Shape::Triangle:
            case Shape::Down: {
                // The sign mirrors the triangle about y: with 1 the tip is 4.37 above the point
                // and the base 2.85 below it, with -1 the other way round.
                double d = shape == Shape::Triangle ? 1 : -1;
                cairo_move_to(cr_, x, y - d * r * 1.15);
                cairo_line_to(cr_, x + r, y + d * r * 0.75);
                cairo_line_to(cr_, x - r, y + d * r * 0.75);
                cairo_close_path(cr_);
                break;
            }
            case Shape::Diamond:
                cairo_move_to(cr_, x, y - r * 1.2);
                cairo_line_to(cr_, x + r, y);
                cairo_line_to(cr_, x, y + r * 1.2);
                cairo_line_to(cr_, x - r, y);
                cairo_close_path(cr_);
                break;
            case Shape::Plus:
            case Shape::Cross: {
                // Strokes only: "filled" or not, the shape is its lines.
                double a = shape == Shape::Plus ? 0 : M_PI / 4;
                // Two strokes at right angles through the point, each reaching 4.18 to either
                // side: level and upright for Plus, both turned by 45 degrees for Cross.
                for (double turn : {a, a + M_PI / 2}) {
                    cairo_move_to(cr_, x - r * 1.1 * std::cos(turn), y - r * 1.1 * std::sin(turn));
                    cairo_line_to(cr_, x + r * 1.1 * std::cos(turn), y + r * 1.1 * std::sin(turn));
                }
                cairo_set_line_width(cr_, 1.8);
                cairo_stroke(cr_);
                // Leaves before the fill below, which would show nothing for open lines.
                return;
            }
        }
        cairo_set_line_width(cr_, 1.5);
        if (filled)
            cairo_fill(cr_);
        else
            cairo_stroke(cr_);
    }

    // An empty entry passes a count of 0, which cairo takes as a solid line.
    void dashes(size_t style) {
        const std::vector<double> &dash = kDashes[style % std::size(kDashes)];
        cairo_set_dash(cr_, dash.data(), int(dash.size()), 0);
    }

    // Only adds the rectangle to the path; the caller strokes it as the frame or clips to it.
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
    // The frame comes after the grid so that it covers the ends of the grey lines.
    draw.colour(kInk);
    cairo_set_line_width(draw.context(), 1.2);
    draw.plot_area(layout);
    cairo_stroke(draw.context());
    for (const PlacedText &text : layout.texts) draw.text(text);
}

// The guides and the curves, clipped to the plot area.
void draw_data(Drawing &draw, const ChartLayout &layout) {
    cairo_t *cr = draw.context();
    // The clip can only be narrowed, not widened, so the saved state is what lifts it again for
    // the empty note and the legend.
    cairo_save(cr);
    draw.plot_area(layout);
    cairo_clip(cr);
    const double dash[] = {5, 4};
    for (const PlacedGuide &guide : layout.guides) {
        draw.colour(kGuide);
        cairo_set_dash(cr, dash, 2, 0);
        draw.line(guide.from.first, guide.from.second, guide.to.first, guide.to.second, 1.2);
        // Dashes off again, or the next series' outlined marks would take the guide's pattern.
        cairo_set_dash(cr, nullptr, 0, 0);
        draw.text(guide.label);
    }
    for (const PlacedSeries &series : layout.series) {
        draw.colour(kPalette[series.colour % std::size(kPalette)]);
        if (series.joined && !series.points.empty()) {
            cairo_set_line_width(cr, 2);
            draw.dashes(series.style);
            cairo_move_to(cr, series.points[0].first, series.points[0].second);
            for (auto [x, y] : series.points) cairo_line_to(cr, x, y);
            cairo_stroke(cr);
            cairo_set_dash(cr, nullptr, 0, 0);
        }
        // mark_every must be at least 1, or the loop would not advance. For the second of several
        // joined curves with 120 points the layout gives 10 and an offset of 2, so marks fall on
        // points 2, 12, 22 and so on.
        if (series.marked)
            for (size_t p = series.mark_offset; p < series.points.size(); p += series.mark_every)
                draw.mark(series.points[p].first, series.points[p].second, series.filled,
                          series.style);
    }
    cairo_restore(cr);
    draw.colour(kInk);
    for (const PlacedText &text : layout.empty_note) draw.text(text);
}

// The legend, in the corner of the plot area the layout chose, on a white
// card: an entry for each series drawn, its line, dashes and mark.
void draw_legend(Drawing &draw, const ChartLayout &layout) {
    // Without series there would still be an empty card 8 units high.
    if (layout.series.empty()) return;
    cairo_t *cr = draw.context();
    // The card is as wide as the longest label, measured in the font it is drawn in, plus
    // kLegendInset (48): 40 before the words for line and mark, 8 after them.
    double width = 0;
    for (const PlacedSeries &series : layout.series)
        width = std::max(width, draw.text_width(series.label, kLegendText));
    double row = kLegendRow;
    double height = row * double(layout.series.size()) + 8;
    bool right =
        layout.legend == LegendCorner::TopRight || layout.legend == LegendCorner::BottomRight;
    bool bottom =
        layout.legend == LegendCorner::BottomLeft || layout.legend == LegendCorner::BottomRight;
    double x0 =
        right ? layout.right - kLegendMargin - width - kLegendInset : layout.left + kLegendMargin;
    double y0 = bottom ? layout.bottom - kLegendMargin - height : layout.top + kLegendMargin;
    cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
    cairo_rectangle(cr, x0, y0, width + kLegendInset, height);
    // Keeps the path, so that the stroke below borders the same rectangle.
    cairo_fill_preserve(cr);
    draw.colour(kGrey);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    for (size_t i = 0; i < layout.series.size(); ++i) {
        const PlacedSeries &series = layout.series[i];
        // The middle of row i, below 4 units of padding: the first entry sits at y0 + 14, the
        // second at y0 + 34.
        double y = y0 + 4 + row * (double(i) + 0.5);
        draw.colour(kPalette[series.colour % std::size(kPalette)]);
        if (series.joined) {
            draw.dashes(series.style);
            draw.line(x0 + 6, y, x0 + 34, y, 2);
            cairo_set_dash(cr, nullptr, 0, 0);
        }
        if (series.marked) draw.mark(x0 + 20, y, series.filled, series.style);
        draw.colour(kInk);
        draw.text({series.label, x0 + 40, y, kLegendText, 0});
    }
}

void draw_layout(cairo_t *cr, const ChartLayout &layout) {
    Drawing draw(cr);
    // An RGB24 image starts out black, so the page is painted white before anything else.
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
    // The closure is the string whose address surface_for gave to cairo, or chart_picture for a
    // PNG; each call adds the next piece at its end.
    static_cast<std::string *>(closure)->append(reinterpret_cast<const char *>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// A cairo object keeps its first error and ignores later drawing, so one check after many calls is
// enough.
void check(cairo_status_t status, const std::string &name) {
    if (status != CAIRO_STATUS_SUCCESS)
        throw OutputError("cannot draw the picture " + name + ": " +
                          cairo_status_to_string(status) + ".");
}

// The caller owns the surface. An SVG or PDF surface keeps the address of `bytes` and may write to
// it until it is finished, so the string must outlive it; the image surface leaves `bytes` alone.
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
    // Declared after `bytes` and so destroyed before it, also when a check throws: destroying an
    // unfinished stream surface can still write to the string.
    Surface surface(surface_for(form, size, bytes), cairo_surface_destroy);
    check(cairo_surface_status(surface.get()), name);
    {
        // The inner block ends the context's life, and its hold on the surface, before the picture
        // is encoded or finished.
        Context cr(cairo_create(surface.get()), cairo_destroy);
        draw_layout(cr.get(), layout);
        check(cairo_status(cr.get()), name);
    }
    // Only an image needs this step; SVG and PDF write themselves through the stream.
    if (form == PictureForm::Png)
        check(cairo_surface_write_to_png_stream(surface.get(), append_bytes, &bytes), name);
    // Finishing writes out what remains of an SVG or PDF, so `bytes` is complete only from here
    // on, and the check after it catches errors from that last writing.
    cairo_surface_finish(surface.get());
    check(cairo_surface_status(surface.get()), name);
    // cairo's static data may be reset only when no cairo object is left, so the surface goes
    // first.
    surface.reset();
    // velk draws a few pictures a run: hand back the font caches that cairo
    // and fontconfig keep for the process, so that a leak check sees none.
    cairo_debug_reset_static_data();
    FcFini();
    return bytes;
}

}  // namespace velk::host
