#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace core {

/// When a log line was written: microseconds since 1970 (UTC), and the day the server's clock
/// showed ("YYYY-MM-DD"), which the contact list's comments name.
struct LogStamp {
    std::int64_t micros = 0;
    std::string day;
};

/// "2026-12-18T07:00:00.123456+01:00" (RFC 3339, as Debian's rsyslog writes): the stamp and
/// how many bytes it took, or nothing.
std::optional<LogStamp> ReadRfc3339Stamp(std::string_view text, std::size_t& length);

/// "Dec 18 07:00:00" (the BSD syslog form, without year, in local time): the year is the one
/// that puts the time at most a day after now, so December's lines read in January are last
/// year's.
std::optional<LogStamp> ReadBsdStamp(std::string_view text, std::time_t now);

/// "2026-12-18 07:00:00" with optional ".123" and " +0100" (Exim's log, in local time unless
/// the zone is given): the stamp and how many bytes it took, or nothing.
std::optional<LogStamp> ReadEximStamp(std::string_view text, std::size_t& length);

/// Microseconds since 1970 (the journal's __REALTIME_TIMESTAMP), with the local day.
LogStamp StampOfMicros(std::int64_t micros);

/// The stamp as "2026-12-18T06:00:00.123456Z", and back (nothing for any other text).
std::string UtcStampText(std::int64_t micros);
std::optional<std::int64_t> ReadUtcStampText(std::string_view text);

/// The day days before day ("YYYY-MM-DD"), by the calendar.
std::string DayBefore(std::string_view day, int days);

}  // namespace core
