#pragma once

#include <optional>
#include <ostream>

/// What the program answers before it opens a window: "--help" and "--version" on out, and, when
/// no display is there to show a window on, that it needs one (on err, with the command-line
/// program that does the same without). The exit status then, or nothing to open the window.
std::optional<int> AnswerWithoutWindow(int argc, const char* const* argv, std::ostream& out,
                                       std::ostream& err);
