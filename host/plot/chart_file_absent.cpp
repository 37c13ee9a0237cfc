// The chart drawing of a build without cairo.
#include "host/formats/input_error.h"
#include "host/plot/chart_file.h"

namespace velk::host {

// Answers for plotting in a build without cairo: plotting_available() is false and chart_picture
// throws InputError, so write_chart, which makes the picture before calling write_output_file,
// never gets to the file.
bool plotting_available() { return false; }

std::string chart_picture(const Chart &, PictureForm, ChartSize, const std::string &name) {
    throw InputError("cannot draw " + name +
                     ": this velk was built without plotting (cairo, libcairo2-dev, was "
                     "not found when it was built, as in the Arm cross build); plot with a "
                     "native build, which reads the same result files.");
}

}  // namespace velk::host
