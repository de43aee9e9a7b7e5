#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/sources/postfix_log.h"

namespace core {

/// A field of one JSON object that a reader asks for, by its name; value is its text (a string
/// decoded; a number as written; an array of numbers, as journalctl writes a value that is not
/// UTF-8, as those bytes), found tells whether the object had it as one of these.
struct JsonField {
    std::string_view name;
    std::string value;
    bool found = false;
};

/// Reads the top-level fields named in fields from text, one JSON object; other fields and nested
/// values are passed over. Linear in text; nesting deeper than a fixed limit, or anything that is
/// not one whole object, gives false.
bool ReadJsonObjectFields(std::string_view text, std::span<JsonField> fields);

/// Reads the output of "journalctl -o json" for Postfix: each line one object with MESSAGE,
/// SYSLOG_IDENTIFIER and __REALTIME_TIMESTAMP, handed to the Postfix reader. A line that is not
/// such an object is passed over, as a syslog line of another program is.
class JournalReader {
public:
    explicit JournalReader(DeliveryCount& count) : postfix_(count) {}

    void ReadLine(std::string_view line, const MessagePlace& place);

private:
    PostfixLogReader postfix_;
};

}  // namespace core
