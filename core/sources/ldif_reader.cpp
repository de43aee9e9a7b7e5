#include "core/sources/ldif_reader.h"

#include <optional>
#include <vector>

#include "core/messages.h"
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
    std::string dn;
    std::string cn;
    std::vector<Attribute> mails;
};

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
        attribute.value = decoded ? AsUtf8(*decoded) : std::string(TrimmedBlanks(value.substr(1)));
    } else if (value.starts_with('<')) {
        attribute.url = true;
        attribute.value = TrimmedBlanks(value.substr(1));
    } else {
        attribute.value = AsUtf8(TrimmedBlanks(value));
    }
    return attribute;
}

class LdifParser {
public:
    explicit LdifParser(SourceReading& reading) : reading_(reading) {}

    void Parse(std::string_view text) {
        std::string line;
        bool comment = false;
        std::size_t at = 0;
        while (at <= text.size()) {
            std::size_t end = text.find_first_of("\r\n", at);
            if (end == std::string_view::npos) {
                end = text.size();
            }
            const std::string_view physical = text.substr(at, end - at);
            at =
                end + (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n' ? 2 : 1);
            if (physical.starts_with(' ')) {
                if (!comment) {
                    line += physical.substr(1);  // a continuation line
                }
                continue;
            }
            Logical(line, comment);
            line = physical;
            comment = physical.starts_with('#');
        }
        Logical(line, comment);
        EndRecord();
    }

private:
    void Logical(const std::string& line, bool comment) {
        if (comment) {
            return;
        }
        if (line.empty()) {
            EndRecord();
            return;
        }
        std::optional<Attribute> attribute = ParseAttribute(line);
        if (!attribute) {
            return;
        }
        if (attribute->name == "dn") {
            EndRecord();
            record_ = Record{};
            record_->dn = attribute->value;
            ++reading_.items;
        } else if (!record_) {
            return;  // "version: 1" and what stands before the first record
        } else if (attribute->name == "cn" && record_->cn.empty()) {
            record_->cn = attribute->value;
        } else if (IsMailAttribute(attribute->name)) {
            record_->mails.push_back(std::move(*attribute));
        }
    }

    void EndRecord() {
        if (!record_) {
            return;
        }
        const std::string origin = FormatMessage(
            messages::source::kRecord,
            record_->cn.empty() ? std::to_string(reading_.items) : "„" + record_->cn + "“");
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
};

}  // namespace

bool LooksLikeLdif(std::string_view utf8Head) {
    std::size_t at = 0;
    while (at < utf8Head.size()) {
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

SourceReading ReadLdif(std::string_view bytes) {
    SourceReading reading;
    LdifParser parser(reading);
    std::string converted;
    parser.Parse(SourceBytes(bytes, converted));
    return reading;
}

}  // namespace core
