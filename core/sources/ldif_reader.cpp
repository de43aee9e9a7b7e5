/*
 * Collects mail addresses from LDIF text in one pass, holding only the lines of the current record
 * that it uses. LdifParser::Parse joins physical lines: Start and Append build a logical line, and
 * Logical handles it once the next one begins or the input ends. A dn line opens a record, cn and
 * mail lines fill it, and EndRecord hands its addresses or notes to the SourceReading that the
 * caller gets back. Addresses wait until the record ends because cn, which names their origin, may
 * come after them.
 */
#include "core/sources/ldif_reader.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "core/messages.h"
#include "core/sources/source_stream.h"
#include "core/sources/source_text.h"
#include "core/text/text_codec.h"
#include "core/user_error.h"

namespace core {
namespace {

struct Attribute {
    std::string name;   // lowercase, without options
    std::string value;  // decoded bytes
    bool url = false;
    bool badBase64 = false;
};

struct Record {
    std::string cn;
    std::vector<Attribute> mails;
};

// Expects the name in lowercase, as ParseAttribute and Append make it.
bool IsMailAttribute(std::string_view name) {
    return name == "mail" || name == "mozillasecondemail" || name == "xmozillasecondemail";
}

// "name: value", "name:: base64" or "name:< url"; nothing for a line without ':'.
std::optional<Attribute> ParseAttribute(std::string_view line) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    Attribute attribute;
    attribute.name = AsciiLower(TrimmedBlanks(line.substr(0, std::min(line.find(';'), colon))));
    std::string_view value = line.substr(colon + 1);
    if (value.starts_with(':')) {
        const auto decoded = DecodeBase64(TrimmedBlanks(value.substr(1)));
        attribute.badBase64 = !decoded;
        // When decoding fails the text is kept as written, because EndRecord quotes it in its
        // note.
        attribute.value = decoded ? AsUtf8(*decoded) : std::string(TrimmedBlanks(value.substr(1)));
    } else if (value.starts_with('<')) {
        attribute.url = true;
        attribute.value = TrimmedBlanks(value.substr(1));
    } else {
        attribute.value = AsUtf8(TrimmedBlanks(value));
    }
    return attribute;
}

// The attributes a record's addresses come from; dn only starts a record, its value unused.
enum class Use { Unknown, Record, Held, Ignored };

Use UseOf(std::string_view name) {
    if (name == "dn") {
        return Use::Record;
    }
    return name == "cn" || IsMailAttribute(name) ? Use::Held : Use::Ignored;
}

class LdifParser {
public:
    explicit LdifParser(SourceReading& reading) : reading_(reading) {}

    // Physical lines joined with their continuation lines (a leading blank); a comment and its
    // continuations go. Each step looks only at new bytes, so the reading is linear however a
    // value is continued; an attribute the reader does not use is passed over, not held.
    void Parse(SourceStream& stream) {
        SourceLines lines(stream, kMostRecordBytes);
        SourceLine line;
        while (lines.Next(line)) {
            if (line.text.starts_with(' ')) {
                if (!comment_) {
                    Append(line.text.substr(1), line.cut);  // a continuation line
                }
                continue;
            }
            // The line before is complete only now that a line without a leading blank has come.
            // Logical has to run before Start, which clears the state it reads; the last line has
            // no successor and gets its call after the loop.
            Logical();
            Start(line.number, line.text.starts_with('#'));
            Append(line.text, line.cut);
        }
        Logical();
        EndRecord();
    }

private:
    void Start(std::size_t number, bool comment) {
        line_.clear();
        number_ = number;
        comment_ = comment;
        use_ = Use::Unknown;
        tooLong_ = false;
    }

    void Append(std::string_view piece, bool cut) {
        reading_.work += piece.size();
        if (comment_ || use_ == Use::Ignored || use_ == Use::Record) {
            return;
        }
        if (cut || line_.size() + piece.size() > kMostRecordBytes) {
            tooLong_ = true;
            // Keeps no more than the room left, which is nothing once line_ is full. The flag set
            // above later makes Logical give up the record, so the shortened value is not used.
            piece = piece.substr(0, kMostRecordBytes - std::min(kMostRecordBytes, line_.size()));
        }
        const std::size_t before = line_.size();
        line_ += piece;
        if (use_ != Use::Unknown) {
            return;
        }
        reading_.work += line_.size() - before;
        // The search starts at the new bytes because the earlier ones held no colon. A name may
        // itself be split over continuation lines, so the use is settled only when the colon turns
        // up.
        const std::size_t colon = line_.find(':', before);
        if (colon == std::string::npos) {
            return;
        }
        use_ = UseOf(AsciiLower(TrimmedBlanks(line_.substr(0, std::min(line_.find(';'), colon)))));
        if (use_ != Use::Held) {
            line_.clear();
        }
    }

    void Logical() {
        if (comment_ || use_ == Use::Ignored) {
            return;
        }
        if (use_ == Use::Record) {
            // The previous record has to be closed before the count and the line number move on,
            // since its origin and its notes are made from them. A dn line therefore ends a record
            // even without an empty line between the two.
            EndRecord();
            record_ = Record{};
            recordLine_ = number_;
            held_ = 0;
            ++reading_.items;
            return;
        }
        if (use_ == Use::Unknown) {
            // An empty line ends the record; cn and mail lines after it are dropped until the next
            // dn. Other text without a colon is passed over and leaves the record open.
            if (line_.empty() && !tooLong_) {
                EndRecord();
            }
            return;  // a line without ':'
        }
        if (!record_) {
            return;  // "version: 1" and what stands before the first record
        }
        held_ += line_.size();
        reading_.Held(held_);
        reading_.work += line_.size() * 2;  // parsed and decoded
        if (tooLong_ || held_ > kMostRecordBytes) {
            // Stays set until EndRecord, so one line too many gives up the whole record, including
            // the addresses already gathered from it.
            tooLarge_ = true;
        }
        if (tooLarge_) {
            return;
        }
        // Holds a value here: a line is marked Held only after its colon was found, and a
        // shortened line has already returned above.
        std::optional<Attribute> attribute = ParseAttribute(line_);
        if (attribute->name == "cn" && record_->cn.empty()) {
            record_->cn = attribute->value;
        } else if (IsMailAttribute(attribute->name)) {
            record_->mails.push_back(std::move(*attribute));
        }
    }

    void EndRecord() {
        if (!record_) {
            return;
        }
        if (std::exchange(tooLarge_, false)) {
            reading_.SkipTooLarge(recordLine_, messages::source::kEntryNoun);
            record_.reset();
            return;
        }
        // A record without a cn is named by its position: the third dn of the source gives "3",
        // skipped records included.
        const std::string origin = FormatMessage(
            messages::source::kRecord,
            record_->cn.empty() ? std::to_string(reading_.items) : QuotedName(record_->cn));
        for (const Attribute& mail : record_->mails) {
            if (mail.url) {
                reading_.Skip(FormatMessage(messages::source::kUrlNotRead,
                                            {origin, QuotedValue(mail.value)}));
            } else if (mail.badBase64) {
                reading_.Skip(
                    FormatMessage(messages::source::kBadBase64, {origin, QuotedValue(mail.value)}));
            } else {
                reading_.Take(mail.value, origin);
            }
        }
        record_.reset();
    }

    SourceReading& reading_;
    std::optional<Record> record_;
    std::size_t recordLine_ = 0;
    std::size_t held_ = 0;  // bytes of the record's used lines
    bool tooLarge_ = false;
    std::string line_;  // the logical line at hand, while it is used
    std::size_t number_ = 0;
    bool comment_ = false;
    Use use_ = Use::Unknown;
    bool tooLong_ = false;
};

}  // namespace

bool LooksLikeLdif(std::string_view utf8Head) {
    std::size_t at = 0;
    while (at < utf8Head.size()) {
        // Either character ends a line, so CR LF yields an extra empty line, which is skipped like
        // other blank ones. The first line that is neither blank, comment nor continuation
        // decides, and "dn::" with a base64 value passes as well.
        std::size_t end = utf8Head.find_first_of("\r\n", at);
        if (end == std::string_view::npos) {
            end = utf8Head.size();
        }
        const std::string_view line = utf8Head.substr(at, end - at);
        at = end + 1;
        if (TrimmedBlanks(line).empty() || line.starts_with('#') || line.starts_with(' ')) {
            continue;
        }
        const std::string lower = AsciiLower(line);
        return lower.starts_with("version:") || lower.starts_with("dn:");
    }
    return false;
}

SourceReading ReadLdif(SourceStream& stream) {
    SourceReading reading;
    LdifParser(reading).Parse(stream);
    return reading;
}

SourceReading ReadLdif(std::string_view bytes) {
    SourceStream stream(bytes);
    return ReadLdif(stream);
}

}  // namespace core
