// Every address the vCard reader finds is clean, and the contact list made of them is one
// origin comment without "@" and one entry line per address, whatever blocks it reads in.
#include <cstddef>
#include <cstdint>

#include "address_list_check.h"
#include "core/sources/vcard_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CheckReader(data, size, [](core::SourceStream& stream) { return core::ReadVCards(stream); });
    return 0;
}
