/*
 * Follows each message through the log by its queue id and reports its outside deliveries to a
 * DeliveryCount. ReadSyslogLine cuts a line into time, program and message, and ReadMessage picks
 * the action by daemon. Lines of smtpd, pickup and qmgr record origin and null sender in queued_,
 * which ReadDelivery consults when an smtp line arrives, so lines must come in log order. A
 * delivery whose id has no entry is not counted.
 */
#include "core/sources/postfix_log.h"

namespace core {
namespace {

// Queue ids open at once: a busy server has a few thousand; ids that never complete (a log
// cut short, lines lost) must not grow memory without bound.
constexpr std::size_t kMostOpenIds = 200'000;

// The daemon of a Postfix program name: "postfix/smtp" and "postfix-out/submission/smtpd"
// give "smtp" and "smtpd"; a name that is not Postfix's gives nothing.
std::string_view Daemon(std::string_view program) {
    // A bare "postfix" has no slash and also gives an empty daemon, which ReadMessage passes over.
    if (!program.starts_with("postfix")) {
        return {};
    }
    const std::size_t slash = program.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : program.substr(slash + 1);
}

std::string_view AfterLast(std::string_view text, std::string_view marker) {
    const std::size_t at = text.rfind(marker);
    return at == std::string_view::npos ? std::string_view() : text.substr(at + marker.size());
}

bool IsIdCharacter(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The queue id a content filter answered with: "... queued as 4F2A1B3C)".
std::string_view QueuedAs(std::string_view fields) {
    // The last "queued as " is taken, and the id stops at the first character that is no letter or
    // digit, here the closing bracket. Without the marker the result is empty.
    std::string_view rest = AfterLast(fields, "queued as ");
    std::size_t end = 0;
    while (end < rest.size() && IsIdCharacter(rest[end])) {
        ++end;
    }
    return rest.substr(0, end);
}

// "host: program[pid]: message" after the time: program and message, or nothing.
bool SplitProgram(std::string_view rest, std::string_view& program, std::string_view& message) {
    const std::size_t hostEnd = rest.find(' ');
    if (hostEnd == std::string_view::npos) {
        return false;
    }
    rest.remove_prefix(hostEnd + 1);
    const std::size_t colon = rest.find(": ");
    if (colon == std::string_view::npos) {
        return false;
    }
    program = rest.substr(0, colon);
    if (program.ends_with(']')) {
        // Drops the process id: "postfix/smtp[812]" becomes "postfix/smtp".
        const std::size_t open = program.rfind('[');
        program = program.substr(0, open == std::string_view::npos ? program.size() : open);
    }
    message = rest.substr(colon + 2);
    return true;
}

}  // namespace

std::string_view PostfixField(std::string_view fields, std::string_view name) {
    std::size_t at = 0;
    while ((at = fields.find(name, at)) != std::string_view::npos) {
        // A name counts only at the start or after a space, so looking for "to" passes over the
        // end of "orig_to=" and goes on to a real "to=".
        const bool startsField = at == 0 || fields[at - 1] == ' ';
        const std::size_t valueAt = at + name.size();
        if (startsField && valueAt < fields.size() && fields[valueAt] == '=') {
            std::string_view value = fields.substr(valueAt + 1);
            if (value.starts_with('<')) {
                // For "<a@b>, relay=..." the '>' is at 4, so three characters from 1 give "a@b".
                // Without a '>' the rest of the text is taken. "<>" gives an empty value, the same
                // as a missing field.
                return value.substr(1, value.find('>') == std::string_view::npos
                                           ? value.size() - 1
                                           : value.find('>') - 1);
            }
            // Ends at a comma or a space, so "status=sent (250 Ok)" gives "sent".
            return value.substr(0, value.find_first_of(", "));
        }
        at = valueAt;
    }
    return {};
}

bool IsLoopbackRelay(std::string_view relay) {
    const std::size_t open = relay.find('[');
    // Without a bracket the whole relay is the host, so a plain "none" is compared by name and
    // then found not to be loopback.
    const std::string_view host = relay.substr(0, open);
    if (host == "localhost" || host.starts_with("localhost.")) {
        return true;
    }
    if (open == std::string_view::npos) {
        return false;
    }
    const std::string_view address = relay.substr(open + 1, relay.find(']', open) - open - 1);
    return address.starts_with("127.") || address == "::1" || address.starts_with("::ffff:127.");
}

void PostfixLogReader::ReadSyslogLine(std::string_view line, const MessagePlace& place) {
    std::size_t length = 0;
    std::optional<LogStamp> stamp = ReadRfc3339Stamp(line, length);
    if (!stamp) {
        // A BSD time carries no year, so the reader is also given count_.Now(). Its form "Jan  5
        // 09:12:00" is 15 characters long, which is where the space before the host must stand.
        stamp = ReadBsdStamp(line, count_.Now());
        length = 15;
    }
    if (!stamp || length >= line.size() || line[length] != ' ') {
        return;
    }
    std::string_view program;
    std::string_view message;
    if (SplitProgram(line.substr(length + 1), program, message)) {
        ReadMessage(program, message, *stamp, place);
    }
}

// Finds or creates the entry of id. The limit applies to openedInOrder_, where closed ids stay
// until they reach the front, so an entry can be dropped once 200,000 later openings have followed
// its own.
PostfixLogReader::Queued& PostfixLogReader::Open(std::string_view id) {
    key_.assign(id);
    const auto [at, isNew] = queued_.try_emplace(key_);
    if (isNew) {
        at->second.generation = ++generation_;
        openedInOrder_.emplace_back(key_, generation_);
        if (openedInOrder_.size() > kMostOpenIds) {
            const auto& [oldest, generation] = openedInOrder_.front();
            const auto found = queued_.find(oldest);
            // An id may have been closed and opened again since this record was made. If A was
            // opened as generation 1 and again as 7, the record (A, 1) must not erase the entry of
            // generation 7.
            if (found != queued_.end() && found->second.generation == generation &&
                found != at) {
                queued_.erase(found);
            }
            openedInOrder_.pop_front();
        }
    }
    return at->second;
}

void PostfixLogReader::Close(std::string_view id) {
    key_.assign(id);
    queued_.erase(key_);
}

void PostfixLogReader::ReadMessage(std::string_view program, std::string_view message,
                                   const LogStamp& stamp, const MessagePlace& place) {
    const std::string_view daemon = Daemon(program);
    if (daemon.empty()) {
        return;
    }
    // Reported before the queue id is looked for, so Postfix lines without one count as seen too.
    count_.SawLine(stamp);
    const std::string_view id = LeadingQueueId(message);
    if (id.empty()) {
        return;
    }
    // Skips the id and the two characters after it, the colon and the space.
    const std::string_view fields = message.substr(id.size() + 2);
    if (daemon == "smtpd") {
        if (fields.starts_with("client=")) {
            Queued& queued = Open(id);
            if (!PostfixField(fields, "sasl_username").empty()) {
                // A login overrides whatever origin was known. Foreign is set only over Unknown,
                // so an origin handed on by a filter hop survives a later client= line for the new
                // id.
                queued.origin = Origin::Ours;
            } else if (queued.origin == Origin::Unknown) {
                queued.origin = Origin::Foreign;
            }
        }
    } else if (daemon == "pickup") {
        if (fields.starts_with("uid=") || fields.starts_with("sender=")) {
            Open(id).origin = Origin::Ours;
        }
    } else if (daemon == "qmgr") {
        if (fields == "removed") {
            Close(id);
        } else if (fields.starts_with("from=<>")) {
            // May create an entry whose origin stays Unknown, as when the log begins after the
            // message was accepted; ReadDelivery does not count such mail.
            Open(id).nullSender = true;
        }
    } else if (daemon == "smtp") {
        ReadDelivery(id, fields, stamp, place);
    }
}

void PostfixLogReader::ReadDelivery(std::string_view id, std::string_view fields,
                                    const LogStamp& stamp, const MessagePlace& place) {
    if (!fields.starts_with("to=<") || PostfixField(fields, "status") != "sent") {
        return;
    }
    key_.assign(id);
    const auto found = queued_.find(key_);
    if (found == queued_.end()) {
        return;
    }
    // Copied because Open(next) below may rehash the map, which invalidates found, or drop this
    // very entry.
    const Queued from = found->second;
    if (IsLoopbackRelay(PostfixField(fields, "relay"))) {
        const std::string_view next = QueuedAs(fields);
        if (!next.empty()) {
            Queued& hop = Open(next);
            // Overwrites the Foreign that the new id's own client= line may already have set, so
            // the hop's origin holds whichever line comes first.
            hop.origin = from.origin;
            hop.nullSender = hop.nullSender || from.nullSender;
        }
        return;
    }
    if (from.origin != Origin::Ours || from.nullSender ||
        !PostfixField(fields, "orig_to").empty()) {
        return;
    }
    // The fourth argument is true until Delivered has accepted a recipient of this queue id. With
    // two accepted recipients the first call passes true and the second false.
    if (count_.Delivered(id, PostfixField(fields, "to"), stamp, !from.counted, place)) {
        found->second.counted = true;
    }
}

}  // namespace core
