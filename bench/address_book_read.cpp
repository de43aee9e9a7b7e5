// Reads an address book (vCard, CSV or LDIF) as an import does, streaming, and prints what it
// found: the benchmark's reader alone, without writing a list.
// usage: address_book_read vcard|csv|ldif FILE
#include <fcntl.h>

#include <cstdio>
#include <string>

#include "core/files/file_descriptor.h"
#include "core/files/file_io.h"
#include "core/sources/csv_reader.h"
#include "core/sources/ldif_reader.h"
#include "core/sources/source_stream.h"
#include "core/sources/vcard_reader.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: address_book_read vcard|csv|ldif FILE\n");
        return 2;
    }
    const std::string kind = argv[1];
    core::FileDescriptor file;
    if (core::OpenRegularFile(argv[2], file) != 0) {
        std::perror(argv[2]);
        return 1;
    }
    ::posix_fadvise(file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    core::SourceStream stream(file.get(), argv[2]);
    const core::SourceReading reading = kind == "vcard" ? core::ReadVCards(stream)
                                        : kind == "csv" ? core::ReadCsv(stream)
                                                        : core::ReadLdif(stream);
    std::printf("%zu items, %zu distinct addresses, %zu skipped, %zu bytes read\n", reading.items,
                reading.addresses.size(), reading.skipped, stream.bytesRead());
    return 0;
}
