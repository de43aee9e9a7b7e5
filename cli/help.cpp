/*
 * Holds the two fixed texts that Dispatch prints for --help and --version. The include matters: a
 * const pointer at namespace scope is local to its file unless an extern declaration, here the one
 * in help.h, comes first.
 */
#include "cli/help.h"

namespace cli {

// GREYLIST_VERSION has to be a macro for a string literal, as only adjacent literals are joined by
// the compiler. The text has no line end, because Dispatch adds it.
const char* const kVersionLine = "greylist-cli " GREYLIST_VERSION;

// One literal joined from many, so each piece needs its own \n, the last one too: Dispatch adds
// none after the help. Names and numbers are typed by hand: a change to the exit codes in ExitCode
// or the format names in Build's settings has to be repeated here. Continuation lines are aligned
// with spaces, counted as printed, where \" takes one column.
const char* const kHelp =
    "Aufruf:\n"
    "  greylist-cli build [-c ORDNER] [-o DATEI] [--format FORMAT] [--max-loss PROZENT]\n"
    "                     [--force] [--check]\n"
    "  greylist-cli import QUELLE [-c ORDNER]\n"
    "  greylist-cli --help | --version\n"
    "\n"
    "Befehle:\n"
    "  build    Erstellt die Whitelist aus allen Kontaktlisten (*.kontakt) des\n"
    "           Kontaktordners, sortiert und ohne Doppelte.\n"
    "  import   Macht aus einer Liste von Domains (eine je Zeile) die Kontaktliste\n"
    "           QUELLE-Name.kontakt im Kontaktordner; jede Zeile wird zu \"*@\" + Zeile.\n"
    "\n"
    "Optionen:\n"
    "  -c, --contacts=ORDNER  Kontaktordner; ohne Angabe \"kontakte\" im Programmordner,\n"
    "                         sonst der Programmordner selbst.\n"
    "  -o, --output=DATEI     Ziel der Whitelist; \"-\" schreibt sie auf die Standardausgabe\n"
    "                         (das Protokoll dann auf die Fehlerausgabe). Ohne Angabe\n"
    "                         \"transfer/twexlist.txt\" im Programmordner, sofern es den\n"
    "                         Ordner \"transfer\" gibt.\n"
    "      --format=FORMAT    twexlist (Vorgabe): Zeilen \"*@domain\" mit CR LF;\n"
    "                         postfix: Zeilen \"domain OK\" für check_sender_access;\n"
    "                         exim: Zeilen \"*@domain\" für lsearch*@;\n"
    "                         rspamd: Zeilen \"domain\" für eine Multimap.\n"
    "                         Die drei Filterformate schreiben UTF-8 mit LF und jede Domain\n"
    "                         als A-Label und, wo es anders lautet, in Unicode-Form.\n"
    "      --max-loss=PROZENT Die bestehende Whitelist wird nicht ersetzt, wenn mehr als\n"
    "                         PROZENT ihrer Einträge wegfielen (Vorgabe 50) oder die neue\n"
    "                         leer wäre.\n"
    "      --force            Schreibt auch dann.\n"
    "      --check            Schreibt nichts; zeigt, welche Einträge hinzukämen (+) und\n"
    "                         wegfielen (-).\n"
    "  -h, --help             Zeigt diese Hilfe.\n"
    "      --version          Zeigt die Version.\n"
    "\n"
    "Exit-Status:\n"
    "  0  erledigt (geschrieben oder unverändert; bei --check: keine Änderung)\n"
    "  1  Datei- oder Systemfehler\n"
    "  2  falscher Aufruf\n"
    "  3  von der Schutzregel abgelehnt (siehe --max-loss, --force)\n"
    "  4  bei --check: die Whitelist würde sich ändern\n";

}  // namespace cli
