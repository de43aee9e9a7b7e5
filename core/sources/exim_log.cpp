/*
 * Counts deliveries by remembering, from line to line, which message ids arrived as the
 * organisation's own mail. ReadLine splits off the stamp, the id and the flag and hands the
 * remainder to Arrive or Deliver. Arrive has to come first for an id: Deliver looks up its entry
 * and drops a delivery whose arrival was not seen, was not ours or has been evicted. "Completed"
 * removes the entry, and a queue in order of arrival bounds the map when that line never comes.
 */
#include "core/sources/exim_log.h"

#include <array>

#include "core/sources/postfix_log.h"

namespace core {
namespace {

// As for Postfix's queue ids: a log cut short must not grow memory without bound.
constexpr std::size_t kMostOpenIds = 200'000;

bool IsBase62(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The words of the rest of a line, one at a time.
class Words {
public:
    explicit Words(std::string_view text) : text_(text) {}

    // Leading spaces are skipped first, so an empty word means that the text is used up. The words
    // are views into the original text, not copies.
    std::string_view Next() {
        while (!text_.empty() && text_.front() == ' ') {
            text_.remove_prefix(1);
        }
        const std::size_t end = text_.find(' ');
        const std::string_view word = text_.substr(0, end);
        text_.remove_prefix(end == std::string_view::npos ? text_.size() : end);
        return word;
    }

private:
    std::string_view text_;
};

// The value of the word "name=value" of rest, or nothing.
std::string_view EximField(std::string_view rest, std::string_view name) {
    Words words(rest);
    for (std::string_view word = words.Next(); !word.empty(); word = words.Next()) {
        // The size test keeps the index in range, and the '=' right after the name keeps "A" from
        // matching a word such as "AB=x".
        if (word.size() > name.size() && word.starts_with(name) && word[name.size()] == '=') {
            return word.substr(name.size() + 1);
        }
    }
    return {};
}

// The address after H=: "mx.example.org [192.0.2.1]:25" gives "[192.0.2.1]".
bool IsLoopbackHost(std::string_view rest) {
    const std::size_t host = rest.find(" H=");
    if (host == std::string_view::npos) {
        return false;
    }
    std::string_view after = rest.substr(host + 3);
    const std::size_t open = after.find('[');
    const std::size_t nextField = after.find('=');
    // An '=' before the bracket means that the bracket belongs to a later field, so only the first
    // word after H= is judged.
    if (open == std::string_view::npos || (nextField != std::string_view::npos && nextField < open)) {
        return IsLoopbackRelay(after.substr(0, after.find(' ')));
    }
    return IsLoopbackRelay("x" + std::string(after.substr(open, after.find(']', open) + 1 - open)));
}

}  // namespace

bool IsEximMessageId(std::string_view text) {
    // The lengths of the three base-62 parts; with the two hyphens, 6+6+2+2 is 16 and 6+11+4+2 is
    // 23. The total size is compared before any character is read, so the indexing stays within
    // text.
    constexpr std::array<std::array<std::size_t, 3>, 2> kShapes = {{{6, 6, 2}, {6, 11, 4}}};
    for (const auto& shape : kShapes) {
        if (text.size() != shape[0] + shape[1] + shape[2] + 2) {
            continue;
        }
        std::size_t at = 0;
        bool fits = true;
        for (std::size_t part = 0; part < 3 && fits; ++part) {
            for (std::size_t i = 0; i < shape[part]; ++i) {
                fits = fits && IsBase62(text[at++]);
            }
            if (part < 2) {
                fits = fits && text[at++] == '-';
            }
        }
        if (fits) {
            return true;
        }
    }
    return false;
}

void EximLogReader::ReadLine(std::string_view line, const MessagePlace& place) {
    std::size_t length = 0;
    const std::optional<LogStamp> stamp = ReadEximStamp(line, length);
    if (!stamp) {
        return;
    }
    count_.SawLine(*stamp);
    Words words(line.substr(length));
    std::string_view id = words.Next();
    if (id.starts_with('[')) {
        id = words.Next();  // the process id of log_selector +pid
    }
    if (!IsEximMessageId(id)) {
        return;
    }
    // id is a view into line, so the distance between the pointers is the offset just past the id,
    // with or without a process id before it.
    const std::size_t idEnd = static_cast<std::size_t>(id.data() + id.size() - line.data());
    const std::string_view rest = line.substr(idEnd);
    Words flagWords(rest);
    const std::string_view flag = flagWords.Next();
    const std::string_view afterFlag = rest.substr(rest.find(flag) + flag.size());
    if (flag == "<=") {
        Arrive(id, afterFlag);
    } else if (flag == "=>" || flag == "->") {
        Deliver(id, afterFlag, *stamp, place);
    } else if (flag == "Completed") {
        key_.assign(id);
        arrived_.erase(key_);
    }
}

void EximLogReader::Arrive(std::string_view id, std::string_view rest) {
    key_.assign(id);
    Words words(rest);
    const bool bounce = words.Next() == "<>";
    Arrived arrived;
    arrived.ours = !bounce && (!EximField(rest, "A").empty() ||
                               EximField(rest, "P").starts_with("local"));
    arrived.generation = ++generation_;
    arrived_.insert_or_assign(key_, arrived);
    // An id can arrive again while its older queue entry still waits. The generations then differ,
    // and evicting the old entry leaves the newer arrival in the map. Completed ids stay queued
    // too, so the limit counts arrivals, not open messages.
    arrivedInOrder_.emplace_back(key_, generation_);
    if (arrivedInOrder_.size() > kMostOpenIds) {
        const auto& [oldest, generation] = arrivedInOrder_.front();
        const auto found = arrived_.find(oldest);
        if (found != arrived_.end() && found->second.generation == generation) {
            arrived_.erase(found);
        }
        arrivedInOrder_.pop_front();
    }
}

void EximLogReader::Deliver(std::string_view id, std::string_view rest, const LogStamp& stamp,
                            const MessagePlace& place) {
    key_.assign(id);
    const auto found = arrived_.find(key_);
    if (found == arrived_.end() || !found->second.ours) {
        return;
    }
    Words words(rest);
    const std::string_view address = words.Next();
    if (words.Next().starts_with('<')) {
        return;  // delivered for another address: a forward or an alias
    }
    const std::string_view transport = EximField(rest, "T");
    const bool remote = transport.find("smtp") != std::string_view::npos &&
                        transport.find("lmtp") == std::string_view::npos;
    if (!remote || rest.find(" H=") == std::string_view::npos || IsLoopbackHost(rest)) {
        return;
    }
    // The fourth argument stays true for a message until Delivered has returned true once for one
    // of its recipients.
    if (count_.Delivered(id, address, stamp, !found->second.counted, place)) {
        found->second.counted = true;
    }
}

}  // namespace core
