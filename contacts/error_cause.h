#pragma once

#include <string>

namespace contacts {

/// The German text of a system error number, as the C library's German messages name it
/// ("Keine Berechtigung", "Datei oder Verzeichnis nicht gefunden"); "Systemfehler N" for
/// the rarer ones.
std::string ErrorCause(int error);

}  // namespace contacts
