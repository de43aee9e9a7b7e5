/*
 * Converts a text file into a contact list in the contact folder. ImportContactList reads the
 * whole source into memory before it writes, then combines the name from ImportDestination with
 * the text from ImportedContactList.
 */
#include "contacts/contact_import.h"

#include <sys/stat.h>

#include "contacts/atomic_file.h"
#include "contacts/contact_folder.h"
#include "contacts/file_io.h"
#include "contacts/line_format.h"
#include "contacts/messages.h"
#include "contacts/user_error.h"

namespace contacts {

std::string ImportDestination(const std::string& contactFolder, std::string_view sourcePath) {
    // Without a slash, npos + 1 wraps to 0 and the whole path is the name.
    std::string name(sourcePath.substr(sourcePath.rfind('/') + 1));
    if (const auto dot = name.rfind('.'); dot != std::string::npos) {
        // Only the last extension goes: "a.b.txt" becomes "a.b.kontakt".
        name.erase(dot);
    }
    return ContactListPath(contactFolder, name + ".kontakt");
}

std::string ImportedContactList(std::string_view source) {
    std::string list;
    // Room for a two-byte prefix per 16 source bytes; shorter lines merely make the string grow.
    list.reserve(source.size() + source.size() / 8 + 4);
    ForEachLine<kImportLines>(source, [&list](std::string_view line) {
        // A contact list imported again keeps its patterns instead of becoming "*@*@...".
        if (!line.starts_with("*@")) {
            list += "*@";
        }
        AppendLine(list, line);
    });
    return list;
}

std::string ImportContactList(const std::string& sourcePath, const std::string& contactFolder) {
    std::string source;
    if (const auto failure = ReadRegularFile(sourcePath, source)) {
        // A folder, device or FIFO: its error number would only puzzle.
        if (struct stat info{}; ::stat(sourcePath.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
            throw UserError(messages::kNotRegularFile, sourcePath);
        }
        throw InOutError(*failure);
    }
    const std::string destination = ImportDestination(contactFolder, sourcePath);
    // The folder of the source plays no part in the name, so "/a/x.txt" and "/b/x.csv" share one
    // destination and the later import replaces the earlier.
    if (const auto failure = TryReplaceFile(destination, ImportedContactList(source))) {
        throw InOutError(*failure);
    }
    return destination;
}

}  // namespace contacts
