/*
 * Parses the host's text into the caller's map inside an inner block, so the text buffer is
 * already released when a failure is raised after it.
 */
#include "hyperparameter_text.h"

#include <cstdio>
#include <string_view>

#include "support/json/json_reader.h"
#include "support/memory.h"

namespace velk_binary {

namespace {

// Releases the host's text buffer when it goes out of scope, on both paths.
class TextBuffer {
public:
    explicit TextBuffer(const VelkHyperparameterText &text) : text_(text) {}
    ~TextBuffer() {
        // Releases by capacity, the size of the block, not by length, which only bounds the text
        // that is read.
        if (text_.capacity != 0) velk::release(text_.data, text_.capacity, 1);
    }
    std::string_view view() const {
        return {reinterpret_cast<const char *>(text_.data), text_.length};
    }

private:
    // A reference, so the host's struct must outlive this object.
    const VelkHyperparameterText &text_;
};

// Where the failure of an unreadable text is reported.
constexpr velk::SourceLocation kUnreadableTextLocation{"velk-binary/src/entry_point", 25, 102};

}  // namespace

void read_hyperparameter_text(const VelkHyperparameterText &text, velk::json::Object &map) {
    // Declared outside the block because the message is still needed once the buffer is gone;
    // snprintf cuts longer text to 255 characters.
    char message[256];
    {
        TextBuffer buffer(text);
        velk::json::ReadError error;
        if (velk::json::read_object(buffer.view(), map, error)) return;
        // Drops members read before the error, so the caller's map is left empty.
        map = velk::json::Object();
        std::snprintf(
            message, sizeof message,
            "the hyperparameter text is not a readable JSON object: %s at line %llu column %llu",
            error.description, static_cast<unsigned long long>(error.line),
            static_cast<unsigned long long>(error.column));
    }
    velk::raise_failure_at(message, kUnreadableTextLocation);
}

}  // namespace velk_binary
