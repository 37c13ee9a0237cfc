// Drawing a chart into a picture file: SVG or PNG, told by the name's
// ending. Built with cairo where the build found it; elsewhere (the Arm
// cross build) plotting_available() is false and drawing says so.
#pragma once

#include <string>

#include "host/campaigns/plot_data.h"

namespace velk::host {

bool plotting_available();

// Draws `chart` into `path` (".svg" or ".png"): axes with ticks and labels,
// the title, a legend, a grid. Throws InputError for another
// ending or when this build has no plotting, and OutputError when the file
// cannot be written.
void write_chart(const Chart &chart, const std::string &path);

}  // namespace velk::host
