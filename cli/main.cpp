#include <csignal>
#include <iostream>

#include "cli/cli.h"
#include "core/files/write_signals.h"
#include "core/lists/contact_folder.h"

int main(int argc, char** argv) {
    // A closed stdout (| head) must not end the run before the whitelist is written.
    std::signal(SIGPIPE, SIG_IGN);
    core::PrepareProcessForFileWrites();
    const std::vector<std::string> args(argv + 1, argv + argc);
    return cli::Run(args, core::ProgramFolderPlaceOfProcess(), std::cout, std::cerr);
}
