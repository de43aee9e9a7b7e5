#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace cli {

/// text with its control characters written visibly (\n, \r, \t, \x1b, \x7f; a C1 control as
/// \u009b in UTF-8 or \x9b as a lone byte; the direction controls U+202A to U+202E and U+2066
/// to U+2069 as \u202e), so that a file name or a list line can neither forge a line of output
/// nor send a code to the terminal nor turn the line around.
std::string Printable(std::string_view text);

/// Where a command's lines go. Every line is printed Printable, ends in a line break and is
/// flushed, so that a killed run leaves what it printed with the reader; the
/// whitelist itself, written to stdout with "-o -", goes to out() unchanged. With --quiet
/// warnings, notes and the run log are left out; errors and a command's answer stay.
class Reporter {
public:
    Reporter(std::ostream& out, std::ostream& err, bool quiet)
        : out_(out), err_(err), quiet_(quiet) {}

    /// A line of the command's answer on stdout (a finding, an explaining line, a change).
    void Answer(std::string_view line) { Print(out_, line); }

    /// A line of the run log, on stdout or, when stdout holds the whitelist, on stderr.
    void Log(std::string_view line, bool onStderr) {
        if (!quiet_) {
            Print(onStderr ? err_ : out_, line);
        }
    }

    /// --quiet: warnings, notes and the log are left out.
    bool quiet() const { return quiet_; }
    void Warning(std::string_view text) { Remark("Warnung: ", text); }
    void Note(std::string_view text) { Remark("Hinweis: ", text); }

    /// An error, on stderr; never left out.
    void Error(std::string_view line) { Print(err_, line); }

    std::ostream& out() { return out_; }
    std::ostream& err() { return err_; }

private:
    static void Print(std::ostream& stream, std::string_view line);
    void Remark(std::string_view label, std::string_view text);

    std::ostream& out_;
    std::ostream& err_;
    bool quiet_;
};

}  // namespace cli
