#include "core/sources/vcard_reader.h"

#include <algorithm>
#include <array>
#include <functional>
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

// Cards nest at most this deep (a real AGENT nests once): the lines of a card nested deeper
// count as those of the deepest card, and an agent's value that deep is not read, whether or
// not it holds a real card.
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

// Lines at CR LF, LF or a lone CR, for an agent's card held in a value.
template <typename Each>
void ForEachPhysicalLine(std::string_view text, Each each) {
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find_first_of("\r\n", at), text.size());
        each(text.substr(at, end - at));
        at = end + (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n' ? 2 : 1);
    }
}

// The name of a property from the part of its line before the value, lowercase, without its
// group ("item1.EMAIL;TYPE=work" gives "email").
std::string PropertyName(std::string_view head) {
    bool quoted = false;
    std::size_t end = 0;
    while (end < head.size() && (quoted || head[end] != ';')) {
        quoted = head[end] == '"' ? !quoted : quoted;
        ++end;
    }
    std::string name = AsciiLower(TrimmedBlanks(head.substr(0, end)));
    if (const std::size_t dot = name.rfind('.'); dot != std::string::npos) {
        name.erase(0, dot + 1);
    }
    return name;
}

bool IsUsedProperty(std::string_view name) {
    constexpr std::array<std::string_view, 8> kUsed = {"begin", "end", "email", "fn",
                                                       "n",     "kind", "member", "agent"};
    return std::find(kUsed.begin(), kUsed.end(), name) != kUsed.end();
}

// Joins physical lines into logical ones: a line that begins with a blank continues the one
// before (without that blank); a quoted-printable value that ends in "=" goes on in the next
// line, as vCard 2.1 writes it. A property the reader does not use (a photo, a key) is passed
// over without its value being held; a used one longer than kMostRecordBytes is reported as
// such. Each step looks only at the new bytes, so unfolding is linear however a line is folded.
class Unfolder {
public:
    struct Sink {
        virtual void Line(std::string_view line, std::size_t number) = 0;
        virtual void TooLarge(std::size_t number) = 0;
        virtual void Work(std::size_t bytes) = 0;
    };

    explicit Unfolder(Sink& sink) : sink_(sink) {}

    void Feed(std::string_view line, std::size_t number, bool cut) {
        if (active_ && qp_ && trailingEquals_ > 0) {
            if (used_ && logical_.ends_with('=')) {
                logical_.pop_back();  // the soft break's "="
            }
            --trailingEquals_;
            Append(line, cut);
        } else if (active_ && !line.empty() && (line[0] == ' ' || line[0] == '\t')) {
            Append(line.substr(1), cut);
        } else {
            Flush();
            Start(number);
            Append(line, cut);
        }
    }

    void Flush() {
        if (!active_ || colon_ == std::string::npos || !used_) {
            active_ = false;
            return;
        }
        active_ = false;
        if (tooLong_) {
            sink_.TooLarge(number_);
        } else {
            sink_.Line(logical_, number_);
        }
    }

private:
    void Start(std::size_t number) {
        active_ = true;
        number_ = number;
        logical_.clear();
        colon_ = std::string::npos;
        scanned_ = 0;
        quoted_ = false;
        used_ = true;
        qp_ = false;
        tooLong_ = false;
        trailingEquals_ = 0;
    }

    void Append(std::string_view piece, bool cut) {
        sink_.Work(piece.size());
        if (!piece.empty()) {
            const std::size_t last = piece.find_last_not_of('=');
            trailingEquals_ = last == std::string_view::npos ? trailingEquals_ + piece.size()
                                                             : piece.size() - last - 1;
        }
        if (!used_) {
            return;
        }
        const std::size_t room = kMostRecordBytes - std::min(kMostRecordBytes, logical_.size());
        if (cut || piece.size() > room) {
            tooLong_ = true;  // reported, not read; its start still tells the property
            piece = piece.substr(0, room);
        }
        const std::size_t before = logical_.size();
        logical_ += piece;
        if (colon_ == std::string::npos) {
            FindColon(std::string_view(logical_).substr(before));
        }
    }

    // Looks for the value's colon (the first outside double quotes) in the bytes just added;
    // the head before it tells the property's name and encoding.
    void FindColon(std::string_view added) {
        sink_.Work(added.size());
        for (std::size_t i = 0; i < added.size(); ++i) {
            if (added[i] == '"') {
                quoted_ = !quoted_;
            } else if (added[i] == ':' && !quoted_) {
                colon_ = scanned_ + i;
                const std::string head = AsciiLower(std::string_view(logical_).substr(0, colon_));
                qp_ = head.find("quoted-printable") != std::string::npos;
                used_ = IsUsedProperty(PropertyName(head));
                if (!used_) {
                    logical_.clear();
                }
                return;
            }
        }
        scanned_ += added.size();
    }

    Sink& sink_;
    bool active_ = false;
    std::size_t number_ = 0;
    std::string logical_;
    std::size_t colon_ = std::string::npos;
    std::size_t scanned_ = 0;
    bool quoted_ = false;
    bool used_ = true;
    bool qp_ = false;
    bool tooLong_ = false;
    std::size_t trailingEquals_ = 0;
};

class VCardParser : public Unfolder::Sink {
public:
    VCardParser(SourceReading& reading, const std::function<void()>& atEachLine)
        : reading_(reading), atEachLine_(atEachLine) {}

    void Parse(SourceStream& stream) {
        SourceLines lines(stream, kMostRecordBytes);
        Unfolder unfolder(*this);
        SourceLine line;
        while (lines.Next(line)) {
            AtEachLine();
            unfolder.Feed(line.text, line.number, line.cut);
        }
        unfolder.Flush();
        while (!cards_.empty()) {
            EndCard();  // a missing END:VCARD
        }
    }

    void Work(std::size_t bytes) override { reading_.work += bytes; }

    void Line(std::string_view line, std::size_t number) override {
        // Parsed, then at most decoded and unescaped once or twice.
        reading_.work += line.size() * 3;
        const std::optional<Property> property = ParseProperty(line);
        if (!property) {
            return;
        }
        // Only BEGIN, END and KIND are compared by their value.
        const bool named = property->name == "begin" || property->name == "end" ||
                           property->name == "kind";
        const std::string value = named ? AsciiLower(TrimmedBlanks(property->rawValue)) : "";
        if (property->name == "begin" && value == "vcard") {
            if (cards_.size() >= kDeepestCard) {
                ++ignoredCards_;
            } else {
                if (cards_.empty()) {
                    ++cardNumber_;
                    ++reading_.items;
                    cardLine_ = number;
                    held_ = 0;
                    tooLarge_ = false;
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
        if (tooLarge_) {
            return;
        }
        Hold(property->rawValue.size());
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
            Agent(DecodedValue(*property), number);
        }
    }

    void TooLarge(std::size_t /*number*/) override {
        if (!cards_.empty()) {
            tooLarge_ = true;
        }
    }

private:
    void AtEachLine() const {
        if (atEachLine_) {
            atEachLine_();
        }
    }

    // A card holds its used values; past kMostRecordBytes it is skipped whole.
    void Hold(std::size_t bytes) {
        held_ += bytes;
        reading_.Held(held_);
        tooLarge_ = tooLarge_ || held_ > kMostRecordBytes;
    }

    // vCard 3.0 writes an agent's card into the value, its line breaks escaped; vCard 2.1
    // writes it on the lines that follow, which nest by themselves. Each value read as a card
    // is a level of its own, whether or not it holds a real BEGIN:VCARD line, so a value that
    // only starts like a card cannot recurse without end.
    void Agent(const std::string& agent, std::size_t number) {
        if (!StartsWithNoCase(agent, "begin:vcard") || cards_.size() >= kDeepestCard ||
            agentLevels_ >= kDeepestCard) {
            return;
        }
        const std::size_t depth = cards_.size();
        const std::size_t outerFloor = std::exchange(agentFloor_, depth);
        ++agentLevels_;
        reading_.work += agent.size();
        Unfolder unfolder(*this);
        ForEachPhysicalLine(agent, [&](std::string_view line) {
            AtEachLine();
            unfolder.Feed(line, number, false);
        });
        unfolder.Flush();
        --agentLevels_;
        while (cards_.size() > depth) {
            EndCard();  // the agent's card without END:VCARD
        }
        agentFloor_ = outerFloor;
    }

    // Where a card's addresses come from: the card, and for an agent the card it is part of.
    std::string Origin() const {
        const Card& top = cards_.front();
        std::string origin = FormatMessage(
            messages::source::kCard,
            top.name.empty() ? std::to_string(cardNumber_) : QuotedName(top.name));
        for (std::size_t i = 1; i < cards_.size(); ++i) {
            origin += ", " + (cards_[i].name.empty() ? std::string(messages::source::kAgent)
                                                     : FormatMessage(messages::source::kAgentNamed,
                                                                     QuotedName(cards_[i].name)));
        }
        return origin;
    }

    void EndCard() {
        if (tooLarge_) {
            if (cards_.size() == 1) {
                reading_.SkipTooLarge(cardLine_, messages::source::kCardNoun);
            }
            cards_.pop_back();
            return;
        }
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
    const std::function<void()>& atEachLine_;
    std::vector<Card> cards_;
    std::size_t cardNumber_ = 0;
    std::size_t cardLine_ = 0;  // where the outermost card begins
    std::size_t held_ = 0;      // bytes of the outermost card's used values
    bool tooLarge_ = false;
    std::size_t ignoredCards_ = 0;
    std::size_t agentFloor_ = 0;  // the cards an agent's value may not end
    std::size_t agentLevels_ = 0;
};

}  // namespace

bool LooksLikeVCard(std::string_view utf8Head) {
    const std::size_t first = utf8Head.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos &&
           StartsWithNoCase(utf8Head.substr(first), "begin:vcard");
}

SourceReading ReadVCards(SourceStream& stream, const std::function<void()>& atEachLine) {
    SourceReading reading;
    VCardParser(reading, atEachLine).Parse(stream);
    return reading;
}

SourceReading ReadVCards(std::string_view bytes, const std::function<void()>& atEachLine) {
    SourceStream stream(bytes);
    return ReadVCards(stream, atEachLine);
}

}  // namespace core
