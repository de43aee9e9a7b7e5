#pragma once

#include <string>
#include <string_view>

namespace core {

/// The German text of a system error number, as the C library's German messages name it
/// ("Keine Berechtigung", "Datei oder Verzeichnis nicht gefunden"); "Systemfehler N" for
/// the rarer ones.
std::string ErrorCause(int error);

/// text + ": " + cause: how every message of ours names a cause.
std::string WithCause(std::string_view text, std::string_view cause);

/// WithCause with the ErrorCause of a system error number.
std::string WithCause(std::string_view text, int error);

}  // namespace core
