#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/text/text_codec.h"
#include "core/whitelist/list_order.h"

namespace core {

/// A contact list as the editor holds it: the bytes its file held when it was loaded or last
/// saved, the text they show, and how a text is written back, so that no byte is ever lost.
///
/// The text is the bytes up to the first NUL byte, decoded (UTF-8, else Windows-1252) with every
/// line end as "\n". The bytes from that NUL on cannot be shown; every save keeps them, as they
/// were, behind the text. Saving the unedited text writes the loaded bytes back, except that
/// each lone CR or LF line end before the NUL becomes CR LF.
///
/// Every save first checks whether the file's bytes changed since they were loaded or last
/// saved (another editor window, another program); only a confirmed save overwrites them.
class ListDocument {
public:
    /// Asked before a save overwrites a list that changed on disk: true to write anyway.
    using ConfirmOverwrite = std::function<bool(const std::string& path)>;

    /// Reads the list at path; fails with "Datei %s kann nicht geöffnet werden" and leaves the
    /// document as it was.
    void Load(const std::string& path);

    /// The list's path; empty until one was loaded.
    const std::string& path() const { return path_; }

    /// The text to show and edit.
    std::u16string Text() const;

    /// The bytes an unedited save writes: the text's bytes with CR LF line ends, then the
    /// bytes from the first NUL on.
    std::string UneditedBytes() const;

    /// What a save of an edited text writes: each "\n" as CR LF, in the list's encoding, or as
    /// UTF-8 when a character does not fit it, then the bytes from the first NUL on.
    struct EditedBytes {
        std::string bytes;
        TextEncoding encoding;
    };
    EditedBytes BytesOfEdited(std::u16string_view edited) const;

    /// True when the file holds other bytes than were loaded or last saved. A file that is gone
    /// or cannot be opened has not changed: a save overwrites nobody's bytes there.
    bool ChangedOnDisk() const;

    /// Saves the unedited text (UneditedBytes); false when the file changed on disk and
    /// confirm declined, which leaves file and document as they are. Write errors as
    /// ReplaceFile's.
    bool Save(const ConfirmOverwrite& confirm);

    /// Saves an edited text (BytesOfEdited); otherwise as Save.
    bool Save(std::u16string_view edited, const ConfirmOverwrite& confirm);

    /// "Sortieren" (the editor saves an edited text first): the file as it is now is sorted in list
    /// order (SortContactList, which refuses a list holding NUL bytes) and loaded anew. Nothing
    /// is overwritten unread, so nothing is asked.
    void Sort(const ListOrder& order);

private:
    bool Write(std::string bytes, TextEncoding encoding, const ConfirmOverwrite& confirm);

    std::string path_;
    std::string diskBytes_;  // what the file held when it was loaded or last saved
    TextEncoding encoding_ = TextEncoding::Utf8;
};

}  // namespace core
