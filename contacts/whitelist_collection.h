#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "contacts/list_order.h"

namespace contacts {

/// The duplicate-free whitelist: exact byte-wise uniqueness, read out in list order. It only
/// grows; every run adds to what earlier runs left.
class WhitelistCollection {
public:
    explicit WhitelistCollection(const ListOrder& order) : order_(order) {}

    /// Adds entry unless an equal one (byte for byte) is already there; true if added.
    bool Add(std::string_view entry);

    std::size_t size() const { return entries_.size(); }

    /// The entries in list order; the views stay valid while the collection lives.
    std::vector<std::string_view> Ordered() const;

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>{}(text);
        }
    };
    const ListOrder& order_;
    std::unordered_set<std::string, Hash, std::equal_to<>> entries_;
};

}  // namespace contacts
