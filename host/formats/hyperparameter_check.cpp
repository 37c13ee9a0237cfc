/*
 * Runs the text through the JSON reader only for its verdict: the object is discarded, and a
 * refusal becomes an InputError carrying the reader's line, column and description.
 */
#include "host/formats/hyperparameter_check.h"

#include <string>

#include "host/formats/input_error.h"
#include "support/json/json_reader.h"

namespace velk::host {

void check_hyperparameter_text(std::string_view text) {
    json::Object object;
    json::ReadError error;
    if (json::read_object(text, object, error)) return;
    throw InputError(
        "--hyperparameters: the text is not one JSON object as the module reads it "
        "(line " +
        std::to_string(error.line) + ", column " + std::to_string(error.column) + ": " +
        error.description + ").");
}

}  // namespace velk::host
