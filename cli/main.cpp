#include <iostream>

#include "cli/cli.h"
#include "contacts/contact_folder.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return cli::Run(args, contacts::ProgramFolder(), std::cout, std::cerr);
}
