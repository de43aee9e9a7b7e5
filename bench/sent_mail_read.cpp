// Reads the recipients of a sent-mail mbox as the import does, for bench/sent_mail.sh.
// usage: sent_mail_read MBOX [MIN_MESSAGES]
#include <cstdio>
#include <exception>
#include <string>

#include "core/sources/sent_mail.h"
#include "core/user_error.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: sent_mail_read MBOX [MIN_MESSAGES]\n");
        return 2;
    }
    try {
        core::SentMailOptions options;
        if (argc > 2) {
            options.minMessages = std::stoul(argv[2]);
        }
        const core::SentMailReading reading = core::ReadSentMbox(argv[1], options);
        std::printf("%zu messages, %zu addresses, %zu skipped\n", reading.messages,
                    reading.addresses.size(), reading.skipped);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", core::MessageOf(error).c_str());
        return 1;
    }
}
