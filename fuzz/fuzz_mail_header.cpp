// A header block read as the sent-mail readers read it: every readable recipient is
// local@domain with both parts set and a domain free of white space and specials, every
// display name is valid UTF-8, and a day read from a Date field is a valid "YYYY-MM-DD".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/sources/address_list.h"
#include "core/sources/header_fields.h"
#include "core/sources/mail_date.h"
#include "core/text/text_codec.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void CheckAddressList(std::string_view value) {
    std::u16string decoded;
    for (const core::ListedMailbox& mailbox : core::ParseAddressList(value)) {
        Check(core::DecodeIfUtf8(mailbox.displayName, decoded));
        if (mailbox.problem != core::AddressProblem::None) {
            continue;
        }
        const std::size_t at = mailbox.address.rfind('@');
        Check(at != std::string::npos && at > 0 && at + 1 < mailbox.address.size());
        const std::string_view domain = std::string_view(mailbox.address).substr(at + 1);
        Check(domain.find_first_of(" \t\r\n<>()[],;:@\"\\") == std::string_view::npos);
        Check(mailbox.address.find_first_of("\r\n") == std::string::npos);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view block(reinterpret_cast<const char*>(data), size);
    core::ForEachHeaderField(block, [](std::string_view name, std::string_view value) {
        Check(name.find_first_of("\r\n") == std::string_view::npos);
        Check(value.find('\n') == std::string_view::npos);
        if (const auto day = core::MailDay(value)) {
            Check(core::IsIsoDay(*day));
        }
        CheckAddressList(value);
    });
    CheckAddressList(block);
    return 0;
}
