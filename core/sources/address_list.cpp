#include "core/sources/address_list.h"

#include "core/sources/encoded_words.h"

namespace core {
namespace {

enum class TokenKind { Word, Quoted, Literal, Special };

// A lexical token of a field value; text is the word, the content of a quoted string (quoted
// pairs still escaped), the literal with its brackets, or the one special character.
struct Token {
    TokenKind kind;
    std::string_view text;

    bool Is(char special) const {
        return kind == TokenKind::Special && text.size() == 1 && text[0] == special;
    }
    bool IsText() const { return kind == TokenKind::Word || kind == TokenKind::Quoted; }
};

bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsSpecial(char c) {
    switch (c) {
        case '(':
        case ')':
        case '<':
        case '>':
        case '[':
        case ']':
        case ':':
        case ';':
        case '@':
        case ',':
        case '"':
        case '\\':
            return true;
        default:
            return false;
    }
}

bool EndsWord(char c) { return IsWhiteSpace(c) || IsSpecial(c); }

// The end of the delimited run from at (its opening character), past its closing one, with
// quoted pairs skipped; comments nest. An unclosed run ends with the value.
std::size_t RunEnd(std::string_view value, std::size_t at, char open, char close) {
    int depth = 0;
    for (std::size_t i = at; i < value.size(); ++i) {
        if (value[i] == '\\') {
            ++i;
        } else if (value[i] == open && (open != close || i == at)) {
            ++depth;
        } else if (value[i] == close && --depth == 0) {
            return i + 1;
        }
    }
    return value.size();
}

std::vector<Token> Tokenize(std::string_view value) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < value.size()) {
        const char c = value[i];
        if (IsWhiteSpace(c) || c == ')' || c == ']' || c == '\\') {
            ++i;  // a stray closing bracket or backslash carries nothing
        } else if (c == '(') {
            i = RunEnd(value, i, '(', ')');
        } else if (c == '"') {
            const std::size_t end = RunEnd(value, i, '"', '"');
            const std::size_t contentEnd = end > i + 1 && value[end - 1] == '"' ? end - 1 : end;
            tokens.push_back({TokenKind::Quoted, value.substr(i + 1, contentEnd - i - 1)});
            i = end;
        } else if (c == '[') {
            const std::size_t end = RunEnd(value, i, '[', ']');
            tokens.push_back({TokenKind::Literal, value.substr(i, end - i)});
            i = end;
        } else if (c == '<' || c == '>' || c == ':' || c == ';' || c == '@' || c == ',') {
            tokens.push_back({TokenKind::Special, value.substr(i, 1)});
            ++i;
        } else {
            // An encoded word may hold specials ("=?utf-8?Q?M=FCller,_Anna?="): it is one word.
            std::size_t end = i + EncodedWordLength(value.substr(i));
            while (end < value.size() && !EndsWord(value[end])) {
                ++end;
            }
            tokens.push_back({TokenKind::Word, value.substr(i, end - i)});
            i = end;
        }
    }
    return tokens;
}

// Whether two adjacent words belong to one dotted name ("a . b", "a. b", "a .b").
bool Dotted(const Token& before, const Token& after) {
    return (before.kind == TokenKind::Word && before.text.ends_with('.')) ||
           (after.kind == TokenKind::Word && after.text.starts_with('.'));
}

std::string Unescaped(std::string_view quoted) {
    std::string text;
    for (std::size_t i = 0; i < quoted.size(); ++i) {
        if (quoted[i] == '\\' && i + 1 < quoted.size()) {
            ++i;
        }
        text.push_back(quoted[i]);
    }
    return text;
}

// True for a local part that needs no quotes: atoms (8-bit bytes included, as RFC 6532 has
// them) joined by single dots.
bool IsDotAtom(std::string_view text) {
    if (text.empty() || text.front() == '.' || text.back() == '.' ||
        text.find("..") != std::string_view::npos) {
        return false;
    }
    for (const char c : text) {
        if (c != '.' && (EndsWord(c) || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)) {
            return false;
        }
    }
    return true;
}

bool HasControls(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return true;
        }
    }
    return false;
}

// A domain as words make it: no quoted string, and no special an encoded word brought in.
bool IsDomainText(std::string_view domain) {
    return !domain.empty() && domain.find_first_of("()<>[]:;@,\\\"") == std::string_view::npos;
}

// The local part the tokens make, in quotes where it needs them.
std::string LocalPart(const Token* begin, const Token* end) {
    std::string text;
    for (const Token* token = begin; token != end; ++token) {
        text += token->kind == TokenKind::Quoted ? Unescaped(token->text) : token->text;
    }
    if (text.empty() || IsDotAtom(text)) {
        return text;
    }
    std::string requoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            requoted.push_back('\\');
        }
        requoted.push_back(c);
    }
    return requoted + "\"";
}

std::string DisplayName(const Token* begin, const Token* end) {
    std::string raw;
    for (const Token* token = begin; token != end; ++token) {
        if (!raw.empty()) {
            raw.push_back(' ');
        }
        raw += token->kind == TokenKind::Quoted ? Unescaped(token->text) : token->text;
    }
    return DecodeEncodedWords(raw);
}

class ListParser {
public:
    ListParser(std::vector<Token> tokens, DisplayNames names)
        : tokens_(std::move(tokens)), names_(names) {}

    std::vector<ListedMailbox> Parse() {
        while (at_ < tokens_.size()) {
            ParseElement();
        }
        return std::move(mailboxes_);
    }

private:
    const Token* TokenAt(std::size_t index) const { return tokens_.data() + index; }
    bool AtSpecial(char special) const { return at_ < tokens_.size() && tokens_[at_].Is(special); }

    // One mailbox, group start or group end, with what separates it from the next.
    void ParseElement() {
        const std::size_t phraseBegin = at_;
        while (at_ < tokens_.size() && tokens_[at_].kind != TokenKind::Special) {
            ++at_;
        }
        const std::size_t phraseEnd = at_;
        if (AtSpecial('<')) {
            ParseAngleAddress(phraseBegin, phraseEnd);
        } else if (AtSpecial('@')) {
            ParseAddrSpec(DottedRunStart(phraseBegin, phraseEnd), phraseEnd, {}, true);
        } else if (AtSpecial(':') && !inGroup_) {
            inGroup_ = true;  // the group's name says nothing about its members
            ++at_;
        } else {
            // A name alone ("Anna", or half of an unquoted "Müller, Anna") names no address.
            if (AtSpecial(';')) {
                inGroup_ = false;  // outside a group, ";" is taken as a comma
            }
            ++at_;  // the separator, or a stray ":" or ">"
        }
    }

    // "name <route:address>"; an unclosed bracket ends at the next separator.
    void ParseAngleAddress(std::size_t phraseBegin, std::size_t phraseEnd) {
        std::string name = names_ == DisplayNames::Decode
                               ? DisplayName(TokenAt(phraseBegin), TokenAt(phraseEnd))
                               : std::string();
        ++at_;
        std::size_t end = at_;
        while (end < tokens_.size() && !tokens_[end].Is('>') && !tokens_[end].Is(';') &&
               !(tokens_[end].Is(',') && !InRoute(end))) {
            ++end;
        }
        if (at_ < end && tokens_[at_].Is('@')) {  // obsolete route "@a,@b:"
            std::size_t colon = at_;
            while (colon < end && !tokens_[colon].Is(':')) {
                ++colon;
            }
            if (colon < end) {
                at_ = colon + 1;
            }
        }
        if (at_ >= end) {
            at_ = end;
            SkipClosingBracket();
            return;  // "<>" names no one
        }
        const std::size_t localBegin = at_;
        while (at_ < end && tokens_[at_].kind != TokenKind::Special) {
            ++at_;
        }
        if (at_ < end && tokens_[at_].Is('@')) {
            ParseAddrSpec(localBegin, at_, std::move(name), false, end);
        } else {
            Add(ListedMailbox{{}, std::move(name), AddressProblem::Unreadable});
        }
        at_ = end;
        SkipClosingBracket();
    }

    // Where the words that end at end and hang together by dots begin: "b . c" of "x b . c",
    // the local part of an address that follows a name or another address without a comma.
    std::size_t DottedRunStart(std::size_t begin, std::size_t end) const {
        if (begin == end) {
            return end;
        }
        std::size_t start = end - 1;
        while (start > begin && Dotted(tokens_[start - 1], tokens_[start])) {
            --start;
        }
        return start;
    }

    // Whether the comma at index belongs to an obsolete route ("<@a,@b:x@y>").
    bool InRoute(std::size_t index) const {
        return index + 1 < tokens_.size() && tokens_[index + 1].Is('@') && index > 0 &&
               tokens_[index - 1].kind == TokenKind::Word;
    }

    void SkipClosingBracket() {
        if (AtSpecial('>')) {
            ++at_;
        }
    }

    // local@domain with at_ on the "@"; the domain ends at limit or at a special. Outside
    // angle brackets (bare), a second "@" makes the whole mailbox unreadable.
    void ParseAddrSpec(std::size_t localBegin, std::size_t localEnd, std::string name, bool bare,
                       std::size_t limit = SIZE_MAX) {
        limit = std::min(limit, tokens_.size());
        ++at_;
        ListedMailbox mailbox{{}, std::move(name), AddressProblem::None};
        std::string domain;
        bool literal = false;
        while (at_ < limit && tokens_[at_].kind != TokenKind::Special &&
               (domain.empty() || Dotted(tokens_[at_ - 1], tokens_[at_]))) {
            literal = literal || tokens_[at_].kind == TokenKind::Literal;
            domain += tokens_[at_].kind == TokenKind::Quoted ? "\"" : tokens_[at_].text;
            ++at_;
        }
        const std::string local = LocalPart(TokenAt(localBegin), TokenAt(localEnd));
        mailbox.address = local + "@" + domain;
        if (literal) {
            mailbox.problem = AddressProblem::DomainLiteral;
        } else if (local.empty() || !IsDomainText(domain) || HasControls(local) ||
                   (at_ < limit && tokens_[at_].Is('@'))) {
            mailbox.problem = AddressProblem::Unreadable;
        }
        if (bare && AtSpecial('<')) {  // "anna@firma <anna@x.example>": that was the name
            ParseAngleAddress(localBegin, at_);
            return;
        }
        if (bare) {
            if (AtSpecial('@')) {  // "a@b@c": skip the rest of the mailbox
                while (at_ < tokens_.size() && !AtSpecial(',') && !AtSpecial(';')) {
                    ++at_;
                }
            }
            if (AtSpecial(',')) {
                ++at_;
            }
        }
        Add(std::move(mailbox));
    }

    void Add(ListedMailbox mailbox) { mailboxes_.push_back(std::move(mailbox)); }

    std::vector<Token> tokens_;
    DisplayNames names_;
    std::vector<ListedMailbox> mailboxes_;
    std::size_t at_ = 0;
    bool inGroup_ = false;
};

}  // namespace

std::vector<ListedMailbox> ParseAddressList(std::string_view value, DisplayNames names) {
    return ListParser(Tokenize(value), names).Parse();
}

}  // namespace core
