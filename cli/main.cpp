#include <csignal>
#include <iostream>

#include "cli/cli.h"
#include "contacts/contact_folder.h"
#include "contacts/write_signals.h"

int main(int argc, char** argv) {
    // A closed stdout (| head) must not end the run before the whitelist is written.
    std::signal(SIGPIPE, SIG_IGN);
    contacts::PrepareProcessForFileWrites();
    const std::vector<std::string> args(argv + 1, argv + argc);
    return cli::Run(args, contacts::ProgramFolderPlaceOfProcess(), std::cout, std::cerr);
}
