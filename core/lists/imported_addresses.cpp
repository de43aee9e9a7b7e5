#include "core/lists/imported_addresses.h"

#include <unordered_map>

#include "core/messages.h"
#include "core/sources/email_address.h"
#include "core/sources/source_text.h"
#include "core/text/line_format.h"
#include "core/text/text_codec.h"
#include "core/user_error.h"

namespace core {
namespace {

// An address found in many places names the first few of them.
constexpr std::size_t kMostOrigins = 3;

struct Listed {
    std::string address;
    std::vector<std::string> origins;
    std::size_t more = 0;
};

std::string ContactLine(const std::string& address) {
    if (address.find('@') != address.rfind('@')) {
        return "*@" + std::string(DomainOf(address));
    }
    return address;
}

}  // namespace

std::string CommentText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : AsUtf8(text)) {
        if (c == '@') {
            out += "(at)";
        } else {
            out.push_back(static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c);
        }
    }
    return out;
}

AddressLines ListAddresses(const std::vector<FoundAddress>& addresses) {
    std::vector<Listed> listed;
    std::unordered_map<std::string, std::size_t> indexOf;
    for (const FoundAddress& found : addresses) {
        const auto [at, isNew] = indexOf.emplace(AsciiLower(found.address), listed.size());
        if (isNew) {
            listed.push_back({found.address, {found.origin}, 0});
            continue;
        }
        Listed& known = listed[at->second];
        if (known.origins.size() < kMostOrigins) {
            known.origins.push_back(found.origin);
        } else {
            ++known.more;
        }
    }
    AddressLines lines;
    lines.addresses = listed.size();
    for (const Listed& entry : listed) {
        std::string origins;
        for (const std::string& origin : entry.origins) {
            origins += (origins.empty() ? "" : "; ") + origin;
        }
        if (entry.more > 0) {
            origins +=
                " " + FormatMessage(messages::source::kMoreOrigins, std::to_string(entry.more));
        }
        AppendLine(lines.bytes,
                   std::string(messages::source::kOriginComment) + CommentText(origins));
        AppendLine(lines.bytes, ContactLine(AsUtf8(entry.address)));
    }
    return lines;
}

}  // namespace core
