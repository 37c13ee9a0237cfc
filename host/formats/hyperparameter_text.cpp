/*
 * Parses the whole text with nlohmann::json, turns a parse failure or a non-object value into
 * InputError, and drops the parsed value.
 */
#include "host/formats/hyperparameter_text.h"

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

#include "host/formats/input_error.h"
#include "host/formats/json_document.h"

namespace velk::host {

void check_hyperparameter_text(std::string_view text) {
    nlohmann::json value;
    try {
        value = nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception &error) {
        throw InputError(std::string("--hyperparameters: the text is not valid JSON (") +
                         json_problem(error) + ").");
    }
    // Valid JSON such as [1] parses and is refused only here, named as an array.
    if (!value.is_object())
        throw InputError(
            std::string("--hyperparameters: the text must be one JSON object (it holds a JSON ") +
            value.type_name() + ").");
}

}  // namespace velk::host
