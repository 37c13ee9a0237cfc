// Drawing a chart into a picture: SVG, PNG or PDF, told by a file name's
// ending. Built with cairo where the build found it; elsewhere (the Arm
// cross build) plotting_available() is false and drawing says so.
#pragma once

#include <string>

#include "host/campaigns/plot_data.h"
#include "host/plot/chart_layout.h"

namespace velk::host {

bool plotting_available();

enum class PictureForm { Svg, Png, Pdf };

// The form that `path` names by its ending (".svg", ".png", ".pdf"). Throws
// InputError for another ending.
PictureForm picture_form(const std::string &path);

// The bytes of `chart` drawn as a picture of `size` (pixels of a PNG, points
// of an SVG or PDF) in `form`: axes with ticks and labels, the title, a
// grid, the guides, a legend of the series drawn. Throws OutputError when
// cairo fails and InputError when this build has no plotting; `name` is the
// picture's name in the message.
std::string chart_picture(const Chart &chart, PictureForm form, ChartSize size,
                          const std::string &name);

// Draws `chart` into the file `path`, in the form its name tells, written
// as every velk output file is (output_file.h). Throws as picture_form and
// chart_picture do, and OutputError when the file cannot be written.
void write_chart(const Chart &chart, const std::string &path, ChartSize size = {});

}  // namespace velk::host
