/*
 * Sorts a contact list in place, reading it whole before writing it back.
 */
#include "contacts/contact_list_sort.h"

#include <vector>

#include "contacts/file_io.h"
#include "contacts/line_format.h"
#include "contacts/messages.h"
#include "contacts/user_error.h"

namespace contacts {

void SortContactList(const std::string& path, const ListOrder& order) {
    const std::string bytes = ReadFileBytes(path);
    // SplitLines stops at the first NUL, so writing back would lose the rest.
    if (bytes.find('\0') != std::string::npos) {
        throw UserError(messages::kListHasNulBytes, path);
    }
    std::vector<std::string> lines = SplitLines(bytes);
    order.Sort(lines);
    WriteLines(path, lines);
}

}  // namespace contacts
