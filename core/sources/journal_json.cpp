/*
 * Pulls a few named top-level fields out of one JSON object and, for a journal line, passes them
 * on as a Postfix log message. JsonScanner is a cursor over the text: its methods move at_ past
 * what they recognise, and a value that cannot be read ends the whole reading, so nothing has to
 * step back. ReadJsonObjectFields walks the members of the object, decodes the values asked for
 * and skips the rest. JournalReader::ReadLine wants a message, an identifier and a complete time
 * before it calls the Postfix reader.
 */
#include "core/sources/journal_json.h"

#include <array>
#include <charconv>

namespace core {
namespace {

// Deeper than journalctl ever writes; a deeper object is not read.
constexpr int kMostDepth = 32;

class JsonScanner {
public:
    explicit JsonScanner(std::string_view text) : text_(text) {}

    bool AtEnd() {
        SkipSpace();
        return at_ == text_.size();
    }
    bool Take(char c) {
        SkipSpace();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    // The '\0' given at the end of the text starts no value: Scalar then falls through to Number,
    // which reads nothing and fails.
    char Peek() {
        SkipSpace();
        return at_ < text_.size() ? text_[at_] : '\0';
    }

    // A string at the position, decoded into out (nullptr: passed over).
    bool String(std::string* out) {
        if (!Take('"')) {
            return false;
        }
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '"') {
                return true;
            }
            // Without the cast, bytes from 0x80 on would be negative where char is signed, and
            // UTF-8 text would be refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20) {
                return false;
            }
            if (c != '\\') {
                if (out != nullptr) {
                    out->push_back(c);
                }
                continue;
            }
            if (!Escape(out)) {
                return false;
            }
        }
        return false;
    }

    // A number's text at the position.
    bool Number(std::string* out) {
        SkipSpace();
        const std::size_t begin = at_;
        // Any run of these characters is taken, even "1-2"; converting it is left to the caller. A
        // time of "1.5", for example, is refused in JournalReader::ReadLine because from_chars
        // stops at the dot.
        while (at_ < text_.size() &&
               std::string_view("0123456789+-.eE").find(text_[at_]) != std::string_view::npos) {
            ++at_;
        }
        if (out != nullptr) {
            out->assign(text_.substr(begin, at_ - begin));
        }
        return at_ > begin;
    }

    bool Word(std::string_view word) {
        SkipSpace();
        if (text_.substr(at_, word.size()) != word) {
            return false;
        }
        at_ += word.size();
        return true;
    }

    // Any value, passed over; arrays and objects without recursion, their open brackets kept
    // in a bounded stack.
    bool SkipValue() {
        std::array<char, kMostDepth> open{};
        std::size_t depth = 0;
        // Each round reads one value or opens one bracket. For {"a":[1,2]} the brace is pushed and
        // the key read, the square bracket is pushed, 1 is read and the comma starts a new round
        // for 2; then ']' and '}' bring depth back to 0 in the inner loop, which ends the value.
        for (;;) {
            const char c = Peek();
            if (c == '{' || c == '[') {
                // The stack is checked before the bracket is known to be empty, so with 32
                // brackets open even "[]" is refused. The top-level object is not counted, as
                // ReadJsonObjectFields opens it itself.
                if (depth == open.size()) {
                    return false;
                }
                ++at_;
                const char close = c == '{' ? '}' : ']';
                if (!Take(close)) {
                    open[depth++] = c;
                    if (c == '{' && !Key()) {
                        return false;
                    }
                    continue;
                }
            } else if (!Scalar(nullptr)) {
                return false;
            }
            // After a value: a comma goes on in the open array or object, a bracket closes it.
            for (;;) {
                if (depth == 0) {
                    return true;
                }
                const bool inObject = open[depth - 1] == '{';
                if (Take(',')) {
                    if (inObject && !Key()) {
                        return false;
                    }
                    break;
                }
                if (!Take(inObject ? '}' : ']')) {
                    return false;
                }
                --depth;
            }
        }
    }

    bool Scalar(std::string* out) {
        const char c = Peek();
        if (c == '"') {
            return String(out);
        }
        if (c == 't' || c == 'f' || c == 'n') {
            return Word("true") || Word("false") || Word("null");
        }
        return Number(out);
    }

    // The bytes of an array of numbers 0 to 255, journalctl's form of a value that is no UTF-8.
    bool ByteArray(std::string& out) {
        if (!Take('[')) {
            return false;
        }
        if (Take(']')) {
            return true;
        }
        do {
            std::string number;
            // Starts out of range because from_chars leaves it untouched on failure: "-1" or a
            // number too big for unsigned is then refused by the test below, just as 256 is.
            unsigned value = 256;
            if (!Number(&number)) {
                return false;
            }
            std::from_chars(number.data(), number.data() + number.size(), value);
            if (value > 255) {
                return false;
            }
            out.push_back(static_cast<char>(value));
        } while (Take(','));
        return Take(']');
    }

private:
    void SkipSpace() {
        while (at_ < text_.size() &&
               (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\r' ||
                text_[at_] == '\n')) {
            ++at_;
        }
    }

    bool Key() { return String(nullptr) && Take(':'); }

    // Reads exactly four hex digits in either case, shifting four bits for each: "00e9" gives
    // 0xE9. Setting bit 0x20 turns 'A' to 'F' into lowercase, so one range test serves both.
    bool Hex4(unsigned& value) {
        if (at_ + 4 > text_.size()) {
            return false;
        }
        value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text_[at_++];
            value <<= 4;
            if (c >= '0' && c <= '9') {
                value |= static_cast<unsigned>(c - '0');
            } else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') {
                value |= static_cast<unsigned>((c | 0x20) - 'a' + 10);
            } else {
                return false;
            }
        }
        return true;
    }

    // Called with the position just after the backslash.
    bool Escape(std::string* out) {
        if (at_ >= text_.size()) {
            return false;
        }
        const char c = text_[at_++];
        // The two strings run in parallel: 'n' is at index 5 of the first, and index 5 of the
        // second is the line feed. Both have to change together.
        constexpr std::string_view kFrom = "\"\\/bfnrt";
        constexpr std::string_view kTo = "\"\\/\b\f\n\r\t";
        if (const std::size_t simple = kFrom.find(c); simple != std::string_view::npos) {
            if (out != nullptr) {
                out->push_back(kTo[simple]);
            }
            return true;
        }
        if (c != 'u') {
            return false;
        }
        unsigned code = 0;
        if (!Hex4(code)) {
            return false;
        }
        // A character above U+FFFF comes as two escapes: D83D and DE00 give 0x10000 + (0x3D << 10)
        // + 0x200, which is 0x1F600. A high half followed by an escape that is no low half is an
        // error, while a half standing alone becomes U+FFFD, so no surrogate reaches AppendUtf8.
        if (code >= 0xD800 && code <= 0xDBFF && text_.substr(at_, 2) == "\\u") {
            at_ += 2;
            unsigned low = 0;
            if (!Hex4(low) || low < 0xDC00 || low > 0xDFFF) {
                return false;
            }
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = 0xFFFD;
        }
        if (out != nullptr) {
            AppendUtf8(*out, code);
        }
        return true;
    }

    // The lead byte holds the top bits and each byte after it six more: 0xE9 becomes C3 A9, as
    // 0xE9 >> 6 is 3 and the low six bits are 0x29.
    static void AppendUtf8(std::string& out, unsigned code) {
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

    std::string_view text_;
    std::size_t at_ = 0;
};

}  // namespace

// Fields met before an error may already be filled when this gives false, so a caller has to check
// the result before it uses them.
bool ReadJsonObjectFields(std::string_view text, std::span<JsonField> fields) {
    JsonScanner scanner(text);
    if (!scanner.Take('{')) {
        return false;
    }
    if (!scanner.Take('}')) {
        std::string name;
        do {
            name.clear();
            if (!scanner.String(&name) || !scanner.Take(':')) {
                return false;
            }
            JsonField* wanted = nullptr;
            for (JsonField& field : fields) {
                if (field.name == name) {
                    wanted = &field;
                }
            }
            const char next = scanner.Peek();
            // An object, true, false, null or a negative number is skipped even under a wanted
            // name and leaves the field as it was. An array under a wanted name has to be one of
            // bytes, or the whole object is refused.
            if (wanted != nullptr && (next == '"' || next == '[' || (next >= '0' && next <= '9'))) {
                // String and ByteArray append to what they are given, so the old value has to go
                // first; when a name is repeated, the later readable value replaces the earlier
                // one.
                wanted->value.clear();
                wanted->found = next == '[' ? scanner.ByteArray(wanted->value)
                                            : scanner.Scalar(&wanted->value);
                if (!wanted->found) {
                    return false;
                }
            } else if (!scanner.SkipValue()) {
                return false;
            }
        } while (scanner.Take(','));
        if (!scanner.Take('}')) {
            return false;
        }
    }
    return scanner.AtEnd();
}

void JournalReader::ReadLine(std::string_view line, const MessagePlace& place) {
    std::array<JsonField, 3> fields = {
        JsonField{"MESSAGE", {}, false},
        JsonField{"SYSLOG_IDENTIFIER", {}, false},
        JsonField{"__REALTIME_TIMESTAMP", {}, false},
    };
    std::int64_t micros = 0;
    const bool read = ReadJsonObjectFields(line, fields);
    const std::string& time = fields[2].value;
    // An absent time leaves an empty text, which from_chars reports as an error, so fields[2]
    // needs no test of found. Comparing end refuses digits with something after them, such as
    // "12x".
    const auto [end, error] = std::from_chars(time.data(), time.data() + time.size(), micros);
    if (!read || !fields[0].found || !fields[1].found || error != std::errc() ||
        end != time.data() + time.size()) {
        return;
    }
    postfix_.ReadMessage(fields[1].value, fields[0].value, StampOfMicros(micros), place);
}

}  // namespace core
