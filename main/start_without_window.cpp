#include "main/start_without_window.h"

#include <cstdlib>
#include <string_view>

namespace {

constexpr const char* kHelp =
    "Aufruf: greylist [--help | --version]\n"
    "\n"
    "Öffnet das Fenster \"Greylist Ausnahmen\": macht aus den Kontaktlisten (*.kontakt)\n"
    "des Kontaktordners die Whitelist eines Greylisting-Mailfilters, importiert\n"
    "Adressquellen und bearbeitet die Listen. Ohne Fenster tut greylist-cli dasselbe.\n"
    "\n"
    "  --help     Zeigt diese Hilfe.\n"
    "  --version  Zeigt die Version.\n";
constexpr const char* kVersionLine = "greylist " GREYLIST_VERSION "\n";
constexpr const char* kNoDisplay =
    "greylist: Das Fenster braucht eine grafische Anzeige, es ist keine da (DISPLAY und "
    "WAYLAND_DISPLAY sind leer). Ohne Fenster tut greylist-cli dasselbe.\n";

bool IsSet(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

// Qt ends the program with an English abort when it finds no platform to show windows on; a
// platform named outright (QT_QPA_PLATFORM, -platform) is Qt's to check.
bool HasDisplay(int argc, const char* const* argv) {
    for (int index = 1; index < argc; ++index) {
        if (std::string_view(argv[index]) == "-platform") {
            return true;
        }
    }
    return IsSet("QT_QPA_PLATFORM") || IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY");
}

}  // namespace

std::optional<int> AnswerWithoutWindow(int argc, const char* const* argv, std::ostream& out,
                                       std::ostream& err) {
    for (int index = 1; index < argc; ++index) {
        const std::string_view argument(argv[index]);
        if (argument == "--help" || argument == "-h") {
            out << kHelp;
            return EXIT_SUCCESS;
        }
        if (argument == "--version") {
            out << kVersionLine;
            return EXIT_SUCCESS;
        }
    }
    if (!HasDisplay(argc, argv)) {
        err << kNoDisplay;
        return EXIT_FAILURE;
    }
    return std::nullopt;
}
