/*
 * Collects the entries of all contact lists in a folder into the whitelist and then replaces the
 * target file with the result. Paths are listed first and each is checked again just before it is
 * read. Short entries travel in batches and long ones go in singly. An exception from reading a
 * list ends the run before the target is written, but entries collected up to then stay in the
 * whitelist.
 */
#include "contacts/whitelist_run.h"

#include "contacts/atomic_file.h"
#include "contacts/contact_folder.h"
#include "contacts/file_io.h"
#include "contacts/line_format.h"
#include "contacts/line_reader.h"
#include "contacts/messages.h"
#include "contacts/user_error.h"
#include "contacts/whitelist_entry.h"

namespace contacts {
namespace {

// Longer entries are added one by one; a very long one is taken over without a copy.
constexpr std::size_t kBatchedEntrySize = 4096;

}  // namespace

void CollectContactFile(const std::string& path, WhitelistCollection& whitelist,
                        const LogLine& log) {
    std::string entry;
    EntryBatch batch(whitelist);
    try {
        ReadListLinesOrThrow(
            path, [&] { log(path); },
            [&](std::string_view line) {
                if (!EntryFromLine(line, entry)) {
                    return;
                }
                if (entry.size() < kBatchedEntrySize) {
                    batch.Add(entry);
                    return;
                }
                // Flushing first keeps the entries in line order. The moved-from string can be
                // used again, since EntryFromLine clears it before each line.
                batch.Flush();
                whitelist.AddTakingOver(std::move(entry));  // copies all but a very long entry
            });
    } catch (...) {
        batch.Flush();  // what was read before the failure stays collected
        throw;
    }
    batch.Flush();
}

void WriteWhitelist(const std::string& target, WhitelistCollection& whitelist) {
    // Ordered drops the index and returns a view that the next Add invalidates, so it is consumed
    // at once.
    ReplaceFile(target, FileContent::LinesWithCrLf(whitelist.Ordered()));
}

std::vector<std::string> ContactListPaths(const std::string& contactFolder) {
    std::vector<std::string> paths;
    for (const std::string& name : ListContactFiles(contactFolder)) {
        paths.push_back(ContactListPath(contactFolder, name));
    }
    return paths;
}

void CollectContactFiles(const std::vector<std::string>& paths, WhitelistCollection& whitelist,
                         const LogLine& log) {
    for (const std::string& path : paths) {
        // A path that no longer names a regular file is passed over without a log line.
        if (IsRegularFile(path)) {
            CollectContactFile(path, whitelist, log);
        }
    }
}

void RunWhitelist(const std::string& contactFolder, const std::string& target,
                  WhitelistCollection& whitelist, const LogLine& log) {
    CollectContactFiles(ContactListPaths(contactFolder), whitelist, log);
    WriteWhitelist(target, whitelist);
    // The success lines come last, so an exception while writing leaves them out of the log.
    log("");
    log(FormatMessage(messages::kFileCreated, target));
}

}  // namespace contacts
