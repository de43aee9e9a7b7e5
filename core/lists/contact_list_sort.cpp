/*
 * Sorts a list file in place; the NUL check comes before the lines are split and written, so a
 * refused list stays untouched on disk.
 */
#include "core/lists/contact_list_sort.h"

#include <vector>

#include "core/files/file_io.h"
#include "core/messages.h"
#include "core/text/line_format.h"
#include "core/user_error.h"

namespace core {

void SortContactList(const std::string& path, const ListOrder& order) {
    const std::string bytes = ReadFileBytes(path);
    if (bytes.find('\0') != std::string::npos) {
        throw UserError(messages::kListHasNulBytes, path);
    }
    std::vector<std::string> lines = SplitLines(bytes);
    order.Sort(lines);
    WriteLines(path, lines);
}

}  // namespace core
