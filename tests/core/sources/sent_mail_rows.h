#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/sources/sent_mail.h"

namespace core {

inline bool operator==(const SentAddress& a, const SentAddress& b) {
    return a.address == b.address && a.messages == b.messages && a.lastSent == b.lastSent;
}

inline void PrintTo(const SentAddress& address, std::ostream* out) {
    *out << address.address << " x" << address.messages << " " << address.lastSent;
}

}  // namespace core

namespace testing_support {

/// One message of a sent-mail fixture: its header lines (LF ends each) and its body.
inline std::string Message(std::string_view headers, std::string_view body = "Hallo.\n") {
    return std::string(headers) + "\n" + std::string(body);
}

}  // namespace testing_support
