/*
 * Parses JSON text whose top-level value must be an object, by recursive descent in a single pass.
 * The read functions share one cursor, p_, and each leaves it just past what it consumed. The
 * first error is written to the caller's ReadError through fail, and the false it returns travels
 * up unchanged through all the callers, so nothing is parsed after it. Strings are decoded to
 * UTF-8 and checked, while numbers are checked but keep their source spelling.
 */
#include "json_reader.h"

namespace velk::json {

namespace {

class Reader {
public:
    // Keeps pointers into the text and a reference to the error, so both must outlive the reader.
    // Bytes are viewed as unsigned so that tests such as c >= 0x80 work where char is signed.
    Reader(std::string_view text, ReadError &error)
        : p_(reinterpret_cast<const unsigned char *>(text.data())),
          end_(p_ + text.size()),
          line_start_(p_),
          error_(error) {}

    bool read_document(Object &out) {
        skip_whitespace();
        if (p_ == end_) return fail("end of input where a value was expected");
        if (*p_ != '{') return fail("the value is not an object (an object was expected)");
        ++p_;
        // The outermost object counts as nesting level 1.
        if (!read_object_body(out, 1)) return false;
        skip_whitespace();
        // Whitespace may follow the object, but a second value or a stray bracket is an error.
        if (p_ != end_) return fail("trailing characters after the object");
        return true;
    }

private:
    // Returns false so that callers can write return fail(...). The position is wherever p_
    // stands, which is why the callers move p_ only after a check has passed, or step it back.
    bool fail(const char *description) {
        error_.description = description;
        error_.line = line_;
        // The column starts at 1 and counts bytes, not characters: a two-byte character earlier in
        // the line moves it by two.
        error_.column = static_cast<uint64_t>(p_ - line_start_) + 1;
        return false;
    }

    void skip_whitespace() {
        while (p_ != end_) {
            unsigned char c = *p_;
            if (c == '\n') {
                ++line_;
                // The next line begins after the newline, so its first byte gets column 1.
                line_start_ = p_ + 1;
            } else if (c != ' ' && c != '\t' && c != '\r') {
                return;
            }
            ++p_;
        }
    }

    bool expect_value_start() {
        skip_whitespace();
        if (p_ == end_) return fail("end of input where a value was expected");
        return true;
    }

    // After '{' of an object at nesting `depth`.
    bool read_object_body(Object &out, unsigned depth) {
        // An empty object is settled here, because the loop below insists on a key.
        skip_whitespace();
        if (p_ != end_ && *p_ == '}') {
            ++p_;
            return true;
        }
        for (;;) {
            skip_whitespace();
            if (p_ == end_) return fail("end of input inside an object");
            if (*p_ != '"') return fail("an object key must be a string");
            ++p_;
            Text key;
            if (!read_string_body(key)) return false;
            skip_whitespace();
            if (p_ == end_ || *p_ != ':') return fail("expected ':' after an object key");
            ++p_;
            Value value;
            if (!read_value(value, depth)) return false;
            // Reached only when key and value were both read in full, so a member that fails
            // halfway is not appended. Repeated keys are not rejected here.
            out.append(static_cast<Text &&>(key), static_cast<Value &&>(value));
            skip_whitespace();
            if (p_ == end_) return fail("end of input inside an object");
            if (*p_ == '}') {
                ++p_;
                // Runs once, at the closing brace, when all members are in; an object that fails
                // earlier is left in input order.
                out.order_by_key();
                return true;
            }
            if (*p_ != ',') return fail("expected ',' or '}' in an object");
            ++p_;
            skip_whitespace();
            // Without this test the loop would meet the brace and complain about a key that is not
            // a string, which hides the real mistake.
            if (p_ != end_ && *p_ == '}') return fail("trailing comma in an object");
        }
    }

    // After '[' of an array at nesting `depth`.
    bool read_array_body(List<Value> &out, unsigned depth) {
        // As with objects, the empty case must be handled first, since the loop starts by
        // requiring a value.
        skip_whitespace();
        if (p_ != end_ && *p_ == ']') {
            ++p_;
            return true;
        }
        for (;;) {
            Value item;
            if (!read_value(item, depth)) return false;
            out.push_back(static_cast<Value &&>(item));
            skip_whitespace();
            if (p_ == end_) return fail("end of input inside an array");
            if (*p_ == ']') {
                ++p_;
                return true;
            }
            if (*p_ != ',') return fail("expected ',' or ']' in an array");
            ++p_;
            skip_whitespace();
            // Caught here for a clearer message; read_value would only say that it expected a
            // value.
            if (p_ != end_ && *p_ == ']') return fail("trailing comma in an array");
        }
    }

    // A value inside a container at nesting `depth`.
    bool read_value(Value &out, unsigned depth) {
        if (!expect_value_start()) return false;
        unsigned char c = *p_;
        if (c == '{' || c == '[') {
            // Checked before recursing, which bounds the stack that hostile or broken input can
            // use. p_ still stands on the bracket, so the error points at it.
            if (depth + 1 > kMaxNesting) return fail("nesting deeper than 127 levels");
            ++p_;
            if (c == '{') {
                Object members;
                bool ok = read_object_body(members, depth + 1);
                // The result is stored even when the body failed; ok then tells the caller not to
                // use it.
                out = Value::object(static_cast<Object &&>(members));
                return ok;
            }
            List<Value> items;
            bool ok = read_array_body(items, depth + 1);
            out = Value::array(static_cast<List<Value> &&>(items));
            return ok;
        }
        if (c == '"') {
            ++p_;
            Text text;
            bool ok = read_string_body(text);
            out = Value::string(static_cast<Text &&>(text));
            return ok;
        }
        if (c == '-' || (c >= '0' && c <= '9')) return read_number(out);
        if (match_literal("true")) {
            out = Value::boolean(true);
            return true;
        }
        if (match_literal("false")) {
            out = Value::boolean(false);
            return true;
        }
        if (match_literal("null")) {
            out = Value();
            return true;
        }
        // p_ has not moved, because a literal that does not match consumes nothing. A misspelled
        // word such as tru is therefore reported at its first letter.
        return fail("expected a value");
    }

    // What follows the word is not examined: in trueish the literal matches, and the caller then
    // fails on the i, where it wants a comma or a closing bracket.
    bool match_literal(std::string_view word) {
        if (static_cast<size_t>(end_ - p_) < word.size()) return false;
        for (size_t i = 0; i < word.size(); ++i)
            if (p_[i] != static_cast<unsigned char>(word[i])) return false;
        p_ += word.size();
        return true;
    }

    static bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

    // Checks the JSON number grammar without computing a value, so no precision is lost and 1.0
    // and 1e0 stay distinct. The caller has already seen a minus sign or a digit at p_.
    bool read_number(Value &out) {
        const unsigned char *start = p_;
        if (*p_ == '-') ++p_;
        if (p_ == end_ || !is_digit(*p_)) return fail("invalid number");
        // A leading zero must stand alone. In 012 the number ends after the 0, and the caller then
        // rejects the 1 as a missing separator.
        if (*p_ == '0') {
            ++p_;
        } else {
            while (p_ != end_ && is_digit(*p_)) ++p_;
        }
        if (p_ != end_ && *p_ == '.') {
            ++p_;
            // At least one digit must follow the point, so 1. is invalid; the exponent below has
            // the same rule, so 1e+ is too.
            if (p_ == end_ || !is_digit(*p_)) return fail("invalid number");
            while (p_ != end_ && is_digit(*p_)) ++p_;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (p_ == end_ || !is_digit(*p_)) return fail("invalid number");
            while (p_ != end_ && is_digit(*p_)) ++p_;
        }
        out = Value::number(Text::copy_of(reinterpret_cast<const char *>(start),
                                          static_cast<uint64_t>(p_ - start)));
        return true;
    }

    // Callers pass a code point that is no surrogate and at most 0x10FFFF. The lead byte carries
    // the top bits and each later byte six more: 0x20AC becomes E2 82 AC.
    static void append_utf8(Text &out, uint32_t code) {
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (code >> 18)));
            out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }

    // Reads four hex digits in either case, so 00e9 gives 233. p_ advances only when all four are
    // valid, and a failure is thus reported at the first digit.
    bool read_hex4(uint32_t &code) {
        if (end_ - p_ < 4) return fail("invalid unicode escape");
        code = 0;
        for (int i = 0; i < 4; ++i) {
            unsigned char c = p_[i];
            uint32_t digit;
            if (is_digit(c))
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                return fail("invalid unicode escape");
            code = code * 16 + digit;
        }
        p_ += 4;
        return true;
    }

    // After "\u": one code point, joining a surrogate pair.
    bool read_unicode_escape(Text &out) {
        uint32_t code;
        if (!read_hex4(code)) return false;
        // A low surrogate is valid only as the second half of a pair, which is consumed below, so
        // meeting one first is an error.
        if (code >= 0xDC00 && code <= 0xDFFF) return fail("unpaired surrogate in a unicode escape");
        if (code >= 0xD800 && code <= 0xDBFF) {
            // Only the backslash and the u are checked here; read_hex4 makes its own length check
            // for the digits.
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u')
                return fail("unpaired surrogate in a unicode escape");
            p_ += 2;
            uint32_t low;
            if (!read_hex4(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return fail("unpaired surrogate in a unicode escape");
            // Each half supplies ten bits above 0x10000. For D83D and DE00 that is 0x10000 +
            // 0xF400 + 0x200 = 0x1F600.
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        append_utf8(out, code);
        return true;
    }

    // One UTF-8 encoded character of two or more bytes, checked strictly:
    // no overlong forms, no surrogates, nothing above U+10FFFF.
    bool copy_utf8_sequence(Text &out) {
        unsigned char lead = *p_;
        int extra;
        uint32_t min, code;
        // The lead byte sets the length. 80 to BF only continue a character, C0 and C1 could only
        // start overlong forms, and F5 upwards would exceed U+10FFFF, so these fall through to the
        // error.
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1, min = 0x80, code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2, min = 0x800, code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3, min = 0x10000, code = lead & 0x07;
        } else {
            return fail("invalid UTF-8 in a string");
        }
        // The whole character takes extra + 1 bytes, so having exactly extra left is already too
        // short.
        if (end_ - p_ <= extra) return fail("invalid UTF-8 in a string");
        for (int i = 1; i <= extra; ++i) {
            if ((p_[i] & 0xC0) != 0x80) return fail("invalid UTF-8 in a string");
            code = (code << 6) | (p_[i] & 0x3F);
        }
        // The lead byte alone cannot rule these out: E0 80 80 decodes to 0, below its minimum of
        // 0x800, ED A0 80 to the surrogate 0xD800, and F4 90 80 80 to 0x110000.
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return fail("invalid UTF-8 in a string");
        // Bytes are copied only after the whole character has passed, so a failure adds nothing to
        // out and is reported at the lead byte.
        for (int i = 0; i <= extra; ++i) out.push_back(static_cast<char>(p_[i]));
        p_ += extra + 1;
        return true;
    }

    // After the opening quote, through the closing one.
    bool read_string_body(Text &out) {
        for (;;) {
            if (p_ == end_) return fail("end of input inside a string");
            unsigned char c = *p_;
            if (c == '"') {
                ++p_;
                return true;
            }
            // This also rejects a raw newline, so line breaks occur only between tokens and
            // skip_whitespace can be the one place that counts lines.
            if (c < 0x20) return fail("control character in a string");
            if (c >= 0x80) {
                if (!copy_utf8_sequence(out)) return false;
                continue;
            }
            ++p_;
            if (c != '\\') {
                out.push_back(static_cast<char>(c));
                continue;
            }
            // A backslash as the last byte of the input has no escape letter to read.
            if (p_ == end_) return fail("end of input inside a string");
            unsigned char escape = *p_++;
            switch (escape) {
                case '"':
                    out.push_back('"');
                    break;
                case '\\':
                    out.push_back('\\');
                    break;
                case '/':
                    out.push_back('/');
                    break;
                case 'b':
                    out.push_back('\b');
                    break;
                case 'f':
                    out.push_back('\f');
                    break;
                case 'n':
                    out.push_back('\n');
                    break;
                case 'r':
                    out.push_back('\r');
                    break;
                case 't':
                    out.push_back('\t');
                    break;
                case 'u':
                    if (!read_unicode_escape(out)) return false;
                    break;
                default:
                    // Steps back onto the escape letter so that the reported column points at it.
                    --p_;
                    return fail("invalid escape in a string");
            }
        }
    }

    // The next unread byte; it may equal end_, so it is compared with end_ before being read.
    const unsigned char *p_;
    const unsigned char *end_;
    // Together with p_ this gives the column, so no counter has to be updated for each byte.
    const unsigned char *line_start_;
    uint64_t line_ = 1;
    ReadError &error_;
};

}  // namespace

// The object is appended to without being cleared first. On failure it may hold the members
// completed before the error: a stays in out when the value of b in {"a":1,"b":} is missing. The
// error is written only on failure.
bool read_object(std::string_view text, Object &out, ReadError &error) {
    Reader reader(text, error);
    return reader.read_document(out);
}

}  // namespace velk::json
