/*
 * Keeps the raw bytes of a list and derives the shown text, the bytes to save and the check for
 * outside changes from them. Both forms of Save build the complete bytes first and share Write,
 * which compares the file with the kept bytes, asks if they differ, and then writes. Load comes
 * before saving or sorting, since it sets the path they use.
 */
#include "core/lists/list_document.h"

#include <optional>

#include "core/files/file_descriptor.h"
#include "core/files/file_io.h"
#include "core/lists/contact_list_sort.h"
#include "core/text/line_format.h"

namespace core {
namespace {

// The bytes from the first NUL on: no text shows them, so they are kept as they are.
std::string_view HiddenPart(std::string_view bytes) {
    // Without a NUL the offset equals the size, for which substr gives an empty view and does not
    // throw.
    return bytes.substr(UpToFirstNul(bytes).size());
}

}  // namespace

void ListDocument::Load(const std::string& path) {
    std::string bytes = ReadFileBytes(path);
    encoding_ = DetectEncoding(UpToFirstNul(bytes));
    diskBytes_ = std::move(bytes);
    path_ = path;
}

std::u16string ListDocument::Text() const {
    std::string lines;
    TextWithLineBreaks(diskBytes_, "\n", lines);
    return Decode(lines, encoding_);
}

std::string ListDocument::UneditedBytes() const {
    std::string bytes = NormalizeText(diskBytes_);
    bytes += HiddenPart(diskBytes_);
    return bytes;
}

bool ListDocument::ChangedOnDisk() const {
    FileDescriptor file;
    if (path_.empty() || OpenRegularFile(path_, file) != 0) {
        return false;
    }
    return !FileHolds(path_, FileContent(diskBytes_));
}

bool ListDocument::Save(const ConfirmOverwrite& confirm) {
    return Write(UneditedBytes(), encoding_, confirm);
}

ListDocument::EditedBytes ListDocument::BytesOfEdited(std::u16string_view edited) const {
    std::u16string withCrLf;
    withCrLf.reserve(edited.size() + edited.size() / 16);
    for (const char16_t c : edited) {
        if (c == u'\n') {
            withCrLf += u"\r\n";
        } else {
            withCrLf.push_back(c);
        }
    }
    EditedBytes saved{{}, encoding_};
    // One character that does not fit switches the whole text to UTF-8, and Write then makes that
    // the document's encoding for later saves.
    if (std::optional<std::string> bytes = Encode(withCrLf, encoding_)) {
        saved.bytes = std::move(*bytes);
    } else {
        saved = {EncodeUtf8(withCrLf), TextEncoding::Utf8};
    }
    saved.bytes += HiddenPart(diskBytes_);
    return saved;
}

bool ListDocument::Save(std::u16string_view edited, const ConfirmOverwrite& confirm) {
    EditedBytes saved = BytesOfEdited(edited);
    return Write(std::move(saved.bytes), saved.encoding, confirm);
}

bool ListDocument::Write(std::string bytes, TextEncoding encoding,
                         const ConfirmOverwrite& confirm) {
    if (ChangedOnDisk() && !confirm(path_)) {
        return false;
    }
    WriteText(path_, bytes);
    // Taken over only after the write has returned: if it throws, the document keeps the old bytes
    // as the state to compare with.
    diskBytes_ = std::move(bytes);
    encoding_ = encoding;
    return true;
}

void ListDocument::Sort(const ListOrder& order) {
    SortContactList(path_, order);
    // Without this the kept bytes would be those from before the sort, and the next save would
    // take the sorted file for an outside change.
    Load(path_);
}

}  // namespace core
