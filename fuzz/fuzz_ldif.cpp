// Every address the LDIF reader finds is clean, and the contact list made of them is one
// origin comment without "@" and one entry line per address.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "address_list_check.h"
#include "core/sources/ldif_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CheckReading(core::ReadLdif(std::string_view(reinterpret_cast<const char*>(data), size)));
    return 0;
}
