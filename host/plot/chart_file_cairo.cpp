// The chart writer, drawn with cairo: the same drawing goes to an SVG
// surface or to an image surface saved as PNG.
#include <cairo-svg.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "host/formats/input_error.h"
#include "host/formats/output_file.h"
#include "host/plot/chart_file.h"

namespace velk::host {

namespace {

constexpr double kWidth = 800, kHeight = 500;
constexpr double kLeft = 90, kRight = 24, kTop = 44, kBottom = 62;

struct Colour {
    double r, g, b;
};
// Distinct for the colour-blind as well (the Okabe-Ito palette).
constexpr Colour kPalette[] = {{0.00, 0.45, 0.70}, {0.84, 0.37, 0.00}, {0.00, 0.62, 0.45},
                               {0.80, 0.47, 0.65}, {0.94, 0.89, 0.26}, {0.34, 0.71, 0.91},
                               {0.90, 0.62, 0.00}, {0.00, 0.00, 0.00}};

// One axis: the data range it shows and how a value maps onto pixels.
struct Axis {
    double low = 0, high = 1;
    bool log = false;
    double from = 0, to = 1;  // pixels of low and high

    double value(double v) const { return log ? std::log10(v) : v; }
    double pixel(double v) const { return from + (value(v) - low) / (high - low) * (to - from); }
};

// Tick values for a linear axis from `low` to `high`: steps of 1, 2 or 5
// times a power of ten, about six of them.
std::vector<double> linear_ticks(double low, double high) {
    double raw = (high - low) / 6;
    double power = std::pow(10, std::floor(std::log10(raw)));
    double step = power;
    for (double factor : {1.0, 2.0, 5.0, 10.0})
        if (factor * power >= raw) {
            step = factor * power;
            break;
        }
    std::vector<double> ticks;
    for (double t = std::ceil(low / step) * step; t <= high + step * 1e-9; t += step)
        ticks.push_back(std::abs(t) < step * 1e-9 ? 0 : t);
    return ticks;
}

std::string number_text(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// "10" followed by the exponent in superscript digits.
std::string power_text(int exponent) {
    static const char *kSuperscript[] = {"⁰", "¹", "²", "³", "⁴", "⁵", "⁶", "⁷", "⁸", "⁹"};
    std::string digits = std::to_string(std::abs(exponent));
    std::string text = exponent < 0 ? "10⁻" : "10";
    for (char digit : digits) text += kSuperscript[digit - '0'];
    return text;
}

class Drawing {
public:
    explicit Drawing(cairo_t *cr) : cr_(cr) {
        cairo_select_font_face(cr_, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                               CAIRO_FONT_WEIGHT_NORMAL);
    }

    void colour(const Colour &c, double alpha = 1) {
        cairo_set_source_rgba(cr_, c.r, c.g, c.b, alpha);
    }

    // Text with its anchor at (x, y): align 0 left, 0.5 centred, 1 right;
    // y is the middle of the text's height.
    void text(const std::string &words, double x, double y, double size, double align,
              bool bold = false) {
        cairo_select_font_face(cr_, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                               bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr_, size);
        cairo_text_extents_t extents;
        cairo_text_extents(cr_, words.c_str(), &extents);
        cairo_move_to(cr_, x - align * extents.x_advance - extents.x_bearing,
                      y - extents.height / 2 - extents.y_bearing);
        cairo_show_text(cr_, words.c_str());
    }

    double text_width(const std::string &words, double size) {
        cairo_set_font_size(cr_, size);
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

    cairo_t *context() const { return cr_; }

private:
    cairo_t *cr_;
};

void draw_chart(cairo_t *cr, const Chart &chart) {
    Drawing draw(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);

    double min_x = INFINITY, max_x = -INFINITY, min_y = INFINITY, max_y = -INFINITY;
    for (const ChartSeries &series : chart.series)
        for (auto [x, y] : series.points) {
            min_x = std::min(min_x, x);
            max_x = std::max(max_x, x);
            min_y = std::min(min_y, y);
            max_y = std::max(max_y, y);
        }
    bool empty = !std::isfinite(min_x);
    if (empty) min_x = 0, max_x = 1, min_y = 1, max_y = 10;

    Axis x_axis, y_axis;
    x_axis.low = std::min(0.0, min_x);
    x_axis.high = max_x > x_axis.low ? max_x : x_axis.low + 1;
    // Room at the ends, so that no mark sits on the frame.
    double span = x_axis.high - x_axis.low;
    x_axis.high += 0.03 * span;
    if (min_x - x_axis.low < 0.01 * span) x_axis.low -= 0.03 * span;
    double first_tick = std::min(0.0, min_x);
    x_axis.from = kLeft;
    x_axis.to = kWidth - kRight;
    y_axis.log = chart.log_y;
    if (y_axis.log) {
        y_axis.low = std::floor(std::log10(min_y));
        y_axis.high = std::ceil(std::log10(max_y));
        if (y_axis.high <= y_axis.low) y_axis.high = y_axis.low + 1;
    } else {
        y_axis.low = std::min(0.0, min_y);
        y_axis.high = max_y > y_axis.low ? max_y * 1.05 : y_axis.low + 1;
    }
    y_axis.from = kHeight - kBottom;
    y_axis.to = kTop;

    const Colour grey{0.85, 0.85, 0.85}, ink{0.15, 0.15, 0.15};
    // Grid and ticks.
    for (double t : linear_ticks(x_axis.low, x_axis.high)) {
        if (t < first_tick) continue;
        double x = x_axis.pixel(t);
        draw.colour(grey);
        draw.line(x, y_axis.to, x, y_axis.from, 1);
        draw.colour(ink);
        draw.line(x, y_axis.from, x, y_axis.from + 5, 1);
        draw.text(number_text(t), x, y_axis.from + 16, 12, 0.5);
    }
    if (y_axis.log) {
        for (int e = int(y_axis.low); e <= int(y_axis.high); ++e) {
            double y = y_axis.pixel(std::pow(10, e));
            draw.colour(grey);
            draw.line(x_axis.from, y, x_axis.to, y, 1);
            draw.colour(ink);
            draw.line(x_axis.from - 5, y, x_axis.from, y, 1);
            draw.text(power_text(e), x_axis.from - 8, y, 12, 1);
            if (e < int(y_axis.high) && y_axis.high - y_axis.low <= 4)
                for (int m = 2; m <= 9; ++m) {
                    double minor = y_axis.pixel(m * std::pow(10, e));
                    draw.line(x_axis.from - 3, minor, x_axis.from, minor, 0.8);
                }
        }
    } else {
        for (double t : linear_ticks(y_axis.low, y_axis.high)) {
            double y = y_axis.pixel(t);
            draw.colour(grey);
            draw.line(x_axis.from, y, x_axis.to, y, 1);
            draw.colour(ink);
            draw.line(x_axis.from - 5, y, x_axis.from, y, 1);
            draw.text(number_text(t), x_axis.from - 8, y, 12, 1);
        }
    }
    draw.colour(ink);
    cairo_set_line_width(cr, 1.2);
    cairo_rectangle(cr, x_axis.from, y_axis.to, x_axis.to - x_axis.from, y_axis.from - y_axis.to);
    cairo_stroke(cr);

    // Labels and title.
    draw.text(chart.title, kWidth / 2, kTop / 2, 16, 0.5, true);
    draw.text(chart.x_label, (x_axis.from + x_axis.to) / 2, kHeight - 18, 13, 0.5);
    cairo_save(cr);
    cairo_translate(cr, 20, (y_axis.from + y_axis.to) / 2);
    cairo_rotate(cr, -M_PI / 2);
    draw.text(chart.y_label, 0, 0, 13, 0.5);
    cairo_restore(cr);

    // The curves, clipped to the plot area.
    cairo_save(cr);
    cairo_rectangle(cr, x_axis.from, y_axis.to, x_axis.to - x_axis.from, y_axis.from - y_axis.to);
    cairo_clip(cr);
    for (size_t i = 0; i < chart.series.size(); ++i) {
        const ChartSeries &series = chart.series[i];
        draw.colour(kPalette[i % std::size(kPalette)]);
        if (series.joined && !series.points.empty()) {
            cairo_set_line_width(cr, 2);
            bool first = true;
            for (auto [x, y] : series.points) {
                if (first)
                    cairo_move_to(cr, x_axis.pixel(x), y_axis.pixel(y));
                else
                    cairo_line_to(cr, x_axis.pixel(x), y_axis.pixel(y));
                first = false;
            }
            cairo_stroke(cr);
        }
        if (!series.joined || series.points.size() <= 40)
            for (auto [x, y] : series.points)
                draw.mark(x_axis.pixel(x), y_axis.pixel(y), series.filled);
    }
    cairo_restore(cr);
    if (empty) {
        draw.colour(ink);
        draw.text("no solved pairs", (x_axis.from + x_axis.to) / 2, (y_axis.from + y_axis.to) / 2,
                  14, 0.5);
    }

    // The legend, top left inside the plot area, on a white card.
    if (chart.series.empty()) return;
    double width = 0;
    for (const ChartSeries &series : chart.series)
        width = std::max(width, draw.text_width(series.label, 12));
    double x0 = x_axis.from + 12, y0 = y_axis.to + 12, row = 20;
    double height = row * double(chart.series.size()) + 8;
    cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
    cairo_rectangle(cr, x0, y0, width + 48, height);
    cairo_fill_preserve(cr);
    draw.colour(grey);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    for (size_t i = 0; i < chart.series.size(); ++i) {
        const ChartSeries &series = chart.series[i];
        double y = y0 + 4 + row * (double(i) + 0.5);
        draw.colour(kPalette[i % std::size(kPalette)]);
        if (series.joined)
            draw.line(x0 + 8, y, x0 + 32, y, 2);
        else
            draw.mark(x0 + 20, y, series.filled);
        draw.colour(ink);
        draw.text(series.label, x0 + 40, y, 12, 0);
    }
}

bool ends_with(const std::string &text, const std::string &ending) {
    return text.size() >= ending.size() &&
           text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using Context = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

// cairo writes a picture through this, into memory; the file is written
// whole afterwards, as every velk output is.
cairo_status_t append_bytes(void *closure, const unsigned char *data, unsigned int length) {
    static_cast<std::string *>(closure)->append(reinterpret_cast<const char *>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

void check(cairo_status_t status, const std::string &path) {
    if (status != CAIRO_STATUS_SUCCESS)
        throw OutputError("cannot draw the picture " + path + ": " +
                          cairo_status_to_string(status) + ".");
}

}  // namespace

bool plotting_available() { return true; }

void write_chart(const Chart &chart, const std::string &path) {
    bool svg = ends_with(path, ".svg"), png = ends_with(path, ".png");
    if (!svg && !png)
        throw InputError("the picture " + path +
                         " must end in .svg or .png, which tells its form.");
    std::string bytes;
    Surface surface(svg ? cairo_svg_surface_create_for_stream(append_bytes, &bytes, kWidth, kHeight)
                        : cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(kWidth), int(kHeight)),
                    cairo_surface_destroy);
    check(cairo_surface_status(surface.get()), path);
    {
        Context cr(cairo_create(surface.get()), cairo_destroy);
        draw_chart(cr.get(), chart);
        check(cairo_status(cr.get()), path);
    }
    if (png) check(cairo_surface_write_to_png_stream(surface.get(), append_bytes, &bytes), path);
    cairo_surface_finish(surface.get());
    check(cairo_surface_status(surface.get()), path);
    surface.reset();
    // velk draws one picture a run: hand back the font caches that cairo and
    // fontconfig keep for the process, so that a leak check sees none.
    cairo_debug_reset_static_data();
    FcFini();
    write_output_file(path, bytes);
}

}  // namespace velk::host
