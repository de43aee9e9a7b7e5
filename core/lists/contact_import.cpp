/*
 * Turns a plain list into a contact list: the source is read whole, a UTF-16 text is brought to
 * UTF-8, each line gets its prefix, and only the finished result goes to the destination.
 * ImportContactList derives the destination's name and leaves these steps to ImportContactListTo.
 * A step that fails throws before the write begins.
 */
#include "core/lists/contact_import.h"

#include <sys/stat.h>

#include "core/files/atomic_file.h"
#include "core/files/file_io.h"
#include "core/lists/contact_folder.h"
#include "core/messages.h"
#include "core/sources/source_text.h"
#include "core/text/line_format.h"
#include "core/user_error.h"

namespace core {

std::string ImportDestination(const std::string& contactFolder, std::string_view sourcePath) {
    // Without a "/" rfind gives npos, and npos + 1 wraps to 0, so the whole path is the name.
    // "lists/a.b.txt" ends as "a.b.kontakt".
    std::string name(sourcePath.substr(sourcePath.rfind('/') + 1));
    if (const auto dot = name.rfind('.'); dot != std::string::npos) {
        name.erase(dot);
    }
    return ContactListPath(contactFolder, name + ".kontakt");
}

std::string ImportedContactList(std::string_view source) {
    std::string list;
    // A line ended by LF grows by three bytes, "*@" and the CR, so an eighth more fits lines
    // averaging 24 bytes; shorter ones only cost a reallocation.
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

std::string ReadImportSource(const std::string& sourcePath) {
    std::string source;
    if (const auto failure = ReadRegularFile(sourcePath, source)) {
        // A folder, device or FIFO: its error number would only puzzle.
        if (struct stat info{}; ::stat(sourcePath.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
            throw UserError(messages::kNotRegularFile, sourcePath);
        }
        // Also reached when stat fails, so a missing source reports the failed read step.
        throw InOutError(*failure);
    }
    return source;
}

void WriteImportedList(const std::string& destination, std::string_view list) {
    if (const auto failure = TryReplaceFile(destination, list)) {
        throw InOutError(*failure);
    }
}

std::string PlainImportText(std::string source) {
    if (const Utf16Order order = DetectUtf16(source); order != Utf16Order::None) {
        return Utf16AsUtf8(source, order);
    }
    return source;
}

std::string ImportContactList(const std::string& sourcePath, const std::string& contactFolder) {
    const std::string destination = ImportDestination(contactFolder, sourcePath);
    ImportContactListTo(sourcePath, destination);
    return destination;
}

void ImportContactListTo(const std::string& sourcePath, const std::string& destination) {
    const std::string source = PlainImportText(ReadImportSource(sourcePath));
    WriteImportedList(destination, ImportedContactList(source));
}

}  // namespace core
