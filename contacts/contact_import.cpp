#include "contacts/contact_import.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "contacts/atomic_file.h"
#include "contacts/contact_folder.h"
#include "contacts/file_io.h"
#include "contacts/line_format.h"
#include "contacts/user_error.h"

namespace contacts {
namespace {

constexpr const char* kNotRegularFile = "%s ist keine reguläre Datei";

}  // namespace

std::string ImportDestination(const std::string& contactFolder, std::string_view sourcePath) {
    std::string name(sourcePath.substr(sourcePath.rfind('/') + 1));
    if (const auto dot = name.rfind('.'); dot != std::string::npos) {
        name.erase(dot);
    }
    return ContactListPath(contactFolder, name + ".kontakt");
}

std::string ImportedContactList(std::string_view source) {
    std::string list;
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

std::string InOutErrorMessage(int error, const std::string& path) {
    switch (error) {
        case ENOENT: {
            const std::string folder = std::filesystem::path(path).parent_path().string();
            // A bare name lies in the current folder.
            return IsDirectory(folder.empty() ? "." : folder) ? "Datei nicht gefunden"
                                                              : "Ungültiger Dateiname";
        }
        case ENOTDIR:
            return "Ungültiger Dateiname";
        case EMFILE:
        case ENFILE:
            return "Zu viele geöffnete Dateien";
        case EACCES:
        case EPERM:
        case EISDIR:  // a folder cannot be opened as a file
            return "Dateizugriff verweigert";
        default:
            return "E/A-Fehler " + std::to_string(error);
    }
}

std::string ImportContactList(const std::string& sourcePath, const std::string& contactFolder) {
    std::string source;
    if (const int error = ReadRegularFile(sourcePath, source); error != 0) {
        // A folder, device or FIFO: its error number would only puzzle.
        if (struct stat info{}; ::stat(sourcePath.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
            throw UserError(kNotRegularFile, sourcePath);
        }
        throw UserError(InOutErrorMessage(error, sourcePath), sourcePath);
    }
    const std::string destination = ImportDestination(contactFolder, sourcePath);
    if (const auto failure = TryReplaceFile(destination, ImportedContactList(source))) {
        throw UserError(InOutErrorMessage(failure->error, destination), destination);
    }
    return destination;
}

}  // namespace contacts
