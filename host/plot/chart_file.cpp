// What drawing a chart into a file does whatever draws it: the form from
// the name, the file written whole.
#include "host/plot/chart_file.h"

#include <stdexcept>

#include "host/formats/input_error.h"
#include "host/formats/output_file.h"

namespace velk::host {

namespace {

bool ends_with(const std::string &text, const std::string &ending) {
    return text.size() >= ending.size() &&
           text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

}  // namespace

PictureForm picture_form(const std::string &path) {
    if (ends_with(path, ".svg")) return PictureForm::Svg;
    if (ends_with(path, ".png")) return PictureForm::Png;
    if (ends_with(path, ".pdf")) return PictureForm::Pdf;
    throw InputError("the picture " + path +
                     " must end in .svg, .png or .pdf, which tells its form.");
}

void write_chart(const Chart &chart, const std::string &path, ChartSize size) {
    PictureForm form = picture_form(path);
    write_output_file(path, chart_picture(chart, form, size, path));
}

}  // namespace velk::host
