#include "contacts/whitelist_collection.h"

namespace contacts {

bool WhitelistCollection::Add(std::string_view entry) {
    if (entries_.find(entry) != entries_.end()) {
        return false;
    }
    entries_.emplace(entry);
    return true;
}

std::vector<std::string_view> WhitelistCollection::Ordered() const {
    std::vector<std::string_view> items(entries_.begin(), entries_.end());
    order_.Sort(items);
    return items;
}

}  // namespace contacts
