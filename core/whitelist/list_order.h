#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct UCollator;

namespace core {

class AsciiSortKeys;

/// The one order of every sorted list: locale collation at secondary strength (case ignored,
/// accents count); entries that collate equal are ordered by their bytes, so the result never
/// depends on the order of input.
class ListOrder {
public:
    /// localeName as in LC_COLLATE ("de_DE.UTF-8"); "", "C" and "POSIX" mean the root locale.
    explicit ListOrder(const std::string& localeName);
    ~ListOrder();
    ListOrder(const ListOrder&) = delete;
    ListOrder& operator=(const ListOrder&) = delete;

    /// The collation locale of the user: LC_ALL, else LC_COLLATE, else LANG.
    static std::string UserLocaleName();

    /// The collation key of bytes (decoded as UTF-8 or Windows-1252); valid until the next call.
    std::string_view SortKey(std::string_view bytes) const;

    bool Less(std::string_view a, std::string_view b) const;

    /// Sorts views in list order, keeping duplicates.
    void Sort(std::span<std::string_view> items) const;

    /// Sorts lines in list order, keeping duplicates and empty lines.
    void Sort(std::vector<std::string>& lines) const;

private:
    ListOrder() = default;
    /// The same order with a collator of its own, for another thread.
    std::unique_ptr<ListOrder> Clone() const;

    struct CollatorCloser {
        void operator()(UCollator* collator) const;
    };
    /// The ASCII keys of this collator, made the first time a large list is sorted.
    const AsciiSortKeys& AsciiKeys() const;
    /// SortKey, made from ascii into asciiKey where it can.
    std::string_view SortKey(std::string_view bytes, const AsciiSortKeys* ascii,
                             std::string& asciiKey) const;
    /// The first length bytes of a key of bytes (all of it when it is shorter), made by ICU
    /// without the rest; such starts order items as their keys do, but are compared with each
    /// other only, never with SortKey's keys. Valid until the next call.
    std::string_view SortKeyStart(std::string_view bytes, std::size_t length) const;
    /// Sorts the indexes of items in group by the items' whole keys, then their bytes.
    void SortTied(std::span<const std::string_view> items, std::span<std::uint32_t> group,
                  const AsciiSortKeys* ascii) const;

    std::unique_ptr<UCollator, CollatorCloser> collator_;
    mutable std::unique_ptr<AsciiSortKeys> asciiKeys_;
    mutable std::u16string scratchText_;
    mutable std::string scratchKey_ = std::string(256, '\0');
};

}  // namespace core
