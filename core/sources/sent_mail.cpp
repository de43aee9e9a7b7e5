/*
 * Tests a file's head for "From " and returns empty readings for both folder kinds.
 */
#include "core/sources/sent_mail.h"

namespace core {

bool LooksLikeMbox(std::string_view head) { return head.substr(0, 5) == "From "; }

SentMailReading ReadSentMbox(const std::string&, const SentMailOptions&) { return {}; }

SentMailReading ReadSentMaildir(const std::string&, const SentMailOptions&) { return {}; }

}  // namespace core
