#include "core/sources/vcard_reader.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "core/messages.h"
#include "core/sources/source_text.h"
#include "core/text/text_codec.h"
#include "core/user_error.h"

namespace core {
namespace {

// Cards nest at most this deep (a real AGENT nests once): the lines of a card nested deeper
// count as those of the deepest card, and an agent's card written into a value that deep is
// not read.
constexpr std::size_t kDeepestCard = 8;

// The mail system types of vCard 2.1 and 3.0 other than INTERNET: their values are no
// internet addresses.
constexpr std::array<std::string_view, 11> kOtherMailTypes = {
    "x400",    "aol",     "applelink",  "attmail", "cis", "eworld",
    "ibmmail", "mcimail", "powershare", "prodigy", "tlx"};

struct Property {
    std::string name;                // lowercase, without its group
    std::vector<std::string> types;  // lowercase
    std::string encoding;            // lowercase
    std::string charset;
    std::string valueKind;  // the VALUE parameter, lowercase
    std::string rawValue;   // bytes as in the file, unfolded
};

struct Card {
    std::string name;  // FN, or N as "given family"
    std::vector<std::string> emails;
    std::vector<std::string> members;
    bool group = false;
};

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && AsciiLower(text.substr(0, prefix.size())) == prefix;
}

// Physical lines at CR LF, LF or a lone CR.
std::vector<std::string_view> PhysicalLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(at));
            break;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

// The part of a line before its value: up to the first ':' outside double quotes.
std::size_t ValueColon(std::string_view line) {
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') {
            quoted = !quoted;
        } else if (line[i] == ':' && !quoted) {
            return i;
        }
    }
    return std::string_view::npos;
}

bool IsQuotedPrintable(std::string_view line) {
    const std::size_t colon = ValueColon(line);
    return colon != std::string_view::npos &&
           AsciiLower(line.substr(0, colon)).find("quoted-printable") != std::string::npos;
}

// Logical lines: a line that begins with a blank continues the one before (without that
// blank); a quoted-printable value that ends in "=" goes on in the next line, as vCard 2.1
// writes it.
std::vector<std::string> LogicalLines(std::string_view text) {
    std::vector<std::string> lines;
    bool softBreak = false;
    for (const std::string_view line : PhysicalLines(text)) {
        if (!lines.empty() && softBreak) {
            lines.back().pop_back();  // the "="
            lines.back() += line;
        } else if (!lines.empty() && !line.empty() && (line[0] == ' ' || line[0] == '\t')) {
            lines.back() += line.substr(1);
        } else {
            lines.emplace_back(line);
        }
        softBreak = lines.back().ends_with('=') && IsQuotedPrintable(lines.back());
    }
    return lines;
}

// "a,b" or "\"a,b\"" as its parts, lowercase.
void AddTypes(std::string_view value, std::vector<std::string>& types) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
    }
    std::size_t at = 0;
    while (at <= value.size()) {
        const std::size_t end = std::min(value.find(',', at), value.size());
        types.push_back(AsciiLower(TrimmedBlanks(value.substr(at, end - at))));
        at = end + 1;
    }
}

std::string Unquoted(std::string_view value) {
    value = TrimmedBlanks(value);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
    }
    return std::string(value);
}

std::optional<Property> ParseProperty(std::string_view line) {
    const std::size_t colon = ValueColon(line);
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    Property property;
    property.rawValue = std::string(line.substr(colon + 1));
    const std::string_view head = line.substr(0, colon);
    // Parameters split at ';' outside quotes.
    std::vector<std::string_view> parts;
    bool quoted = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= head.size(); ++i) {
        if (i < head.size() && head[i] == '"') {
            quoted = !quoted;
        } else if (i == head.size() || (head[i] == ';' && !quoted)) {
            parts.push_back(head.substr(start, i - start));
            start = i + 1;
        }
    }
    std::string name = AsciiLower(TrimmedBlanks(parts.front()));
    if (const std::size_t dot = name.rfind('.'); dot != std::string::npos) {
        name.erase(0, dot + 1);  // item1.EMAIL
    }
    property.name = std::move(name);
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const std::string_view part = TrimmedBlanks(parts[i]);
        const std::size_t equals = part.find('=');
        if (equals == std::string_view::npos) {
            // vCard 2.1 names a type or an encoding alone: "EMAIL;INTERNET;QUOTED-PRINTABLE".
            const std::string bare = AsciiLower(part);
            if (bare == "quoted-printable" || bare == "base64" || bare == "b") {
                property.encoding = bare;
            } else {
                property.types.push_back(bare);
            }
            continue;
        }
        const std::string key = AsciiLower(TrimmedBlanks(part.substr(0, equals)));
        const std::string_view value = part.substr(equals + 1);
        if (key == "type") {
            AddTypes(value, property.types);
        } else if (key == "encoding") {
            property.encoding = AsciiLower(Unquoted(value));
        } else if (key == "charset") {
            property.charset = Unquoted(value);
        } else if (key == "value") {
            property.valueKind = AsciiLower(Unquoted(value));
        }
    }
    return property;
}

// The escapes of vCard 3.0 and 4.0 text: "\n" and "\N" are line breaks, "\," "\;" "\:" and
// "\\" stand for themselves.
std::string Unescaped(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            ++i;
            out.push_back(value[i] == 'n' || value[i] == 'N' ? '\n' : value[i]);
        } else {
            out.push_back(value[i]);
        }
    }
    return out;
}

// The value as UTF-8 text, its escapes kept.
std::string DecodedText(const Property& property) {
    std::string bytes = property.rawValue;
    if (property.encoding == "quoted-printable") {
        bytes = DecodeQuotedPrintable(bytes);
    } else if (property.encoding == "b" || property.encoding == "base64") {
        bytes = DecodeBase64(bytes).value_or(std::string());
    }
    std::optional<std::string> text;
    if (!property.charset.empty()) {
        text = CharsetAsUtf8(bytes, property.charset);
    }
    return text ? *text : AsUtf8(bytes);
}

std::string DecodedValue(const Property& property) { return Unescaped(DecodedText(property)); }

bool IsOtherMailSystem(const Property& property) {
    return std::any_of(property.types.begin(), property.types.end(), [](const std::string& type) {
        return std::find(kOtherMailTypes.begin(), kOtherMailTypes.end(), type) !=
               kOtherMailTypes.end();
    });
}

// "family;given;additional;prefix;suffix" as "given family".
std::string NameOfN(std::string_view value) {
    std::vector<std::string> parts;
    std::string part;
    for (std::size_t i = 0; i <= value.size(); ++i) {
        if (i == value.size() || value[i] == ';') {
            parts.push_back(Unescaped(TrimmedBlanks(part)));
            part.clear();
        } else if (value[i] == '\\' && i + 1 < value.size()) {
            part += value.substr(i, 2);
            ++i;
        } else {
            part.push_back(value[i]);
        }
    }
    std::string name = parts.size() > 1 ? parts[1] : std::string();
    if (!parts[0].empty()) {
        name += (name.empty() ? "" : " ") + parts[0];
    }
    return name;
}

class VCardParser {
public:
    explicit VCardParser(SourceReading& reading) : reading_(reading) {}

    void Parse(std::string_view text) {
        for (const std::string& line : LogicalLines(text)) {
            Line(line);
        }
        while (!cards_.empty()) {
            EndCard();  // a missing END:VCARD
        }
    }

private:
    void Line(std::string_view line) {
        const std::optional<Property> property = ParseProperty(line);
        if (!property) {
            return;
        }
        const std::string value = AsciiLower(TrimmedBlanks(property->rawValue));
        if (property->name == "begin" && value == "vcard") {
            if (cards_.size() >= kDeepestCard) {
                ++ignoredCards_;
            } else {
                if (cards_.empty()) {
                    ++cardNumber_;
                    ++reading_.items;
                }
                cards_.emplace_back();
            }
            return;
        }
        if (cards_.empty()) {
            return;
        }
        if (property->name == "end" && value == "vcard") {
            if (ignoredCards_ > 0) {
                --ignoredCards_;
            } else if (cards_.size() > agentFloor_) {
                EndCard();  // but an agent's value never ends the card it stands in
            }
            return;
        }
        Card& card = cards_.back();
        if (property->name == "email") {
            if (!IsOtherMailSystem(*property)) {
                card.emails.push_back(DecodedValue(*property));
            }
        } else if (property->name == "fn") {
            card.name = DecodedValue(*property);
        } else if (property->name == "n" && card.name.empty()) {
            card.name = NameOfN(DecodedText(*property));
        } else if (property->name == "kind") {
            card.group = value == "group";
        } else if (property->name == "member") {
            if (StartsWithNoCase(TrimmedBlanks(property->rawValue), "mailto:")) {
                card.members.push_back(DecodedValue(*property));
            }
        } else if (property->name == "agent" && property->valueKind != "uri") {
            Agent(DecodedValue(*property));
        }
    }

    // vCard 3.0 writes an agent's card into the value, its line breaks escaped; vCard 2.1
    // writes it on the lines that follow, which nest by themselves.
    void Agent(const std::string& agent) {
        if (!StartsWithNoCase(agent, "begin:vcard") || cards_.size() >= kDeepestCard) {
            return;
        }
        const std::size_t depth = cards_.size();
        const std::size_t outerFloor = std::exchange(agentFloor_, depth);
        for (const std::string& line : LogicalLines(agent)) {
            Line(line);
        }
        while (cards_.size() > depth) {
            EndCard();  // the agent's card without END:VCARD
        }
        agentFloor_ = outerFloor;
    }

    // Where a card's addresses come from: the card, and for an agent the card it is part of.
    std::string Origin() const {
        const Card& top = cards_.front();
        std::string origin =
            FormatMessage(messages::source::kCard,
                          top.name.empty() ? std::to_string(cardNumber_) : "„" + top.name + "“");
        for (std::size_t i = 1; i < cards_.size(); ++i) {
            origin += ", " + (cards_[i].name.empty() ? std::string(messages::source::kAgent)
                                                     : FormatMessage(messages::source::kAgentNamed,
                                                                     "„" + cards_[i].name + "“"));
        }
        return origin;
    }

    void EndCard() {
        const std::string origin = Origin();
        Card& card = cards_.back();
        for (const std::string& email : card.emails) {
            reading_.Take(email, origin);
        }
        if (card.group) {
            for (const std::string& member : card.members) {
                reading_.Take(member, origin);
            }
        }
        cards_.pop_back();
    }

    SourceReading& reading_;
    std::vector<Card> cards_;
    std::size_t cardNumber_ = 0;
    std::size_t ignoredCards_ = 0;
    std::size_t agentFloor_ = 0;  // the cards an agent's value may not end
};

}  // namespace

bool LooksLikeVCard(std::string_view utf8Head) {
    const std::size_t first = utf8Head.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos &&
           StartsWithNoCase(utf8Head.substr(first), "begin:vcard");
}

SourceReading ReadVCards(std::string_view bytes) {
    SourceReading reading;
    VCardParser parser(reading);
    std::string converted;
    parser.Parse(SourceBytes(bytes, converted));
    return reading;
}

}  // namespace core
