#include "contacts/list_order.h"

#include <unicode/ucol.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "contacts/text_codec.h"

namespace contacts {
namespace {

std::string IcuLocaleId(const std::string& localeName) {
    const std::string name = localeName.substr(0, localeName.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") {
        return "root";
    }
    return name;
}

// The first eight key bytes decide most comparisons without touching the key arena.
struct KeyedItem {
    std::uint64_t prefix;
    std::size_t offset;
    std::size_t length;
    std::size_t index;
};

std::uint64_t KeyPrefix(std::string_view key) {
    std::uint64_t prefix = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        prefix = prefix << 8 | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0u);
    }
    return prefix;
}

}  // namespace

void ListOrder::CollatorCloser::operator()(UCollator* collator) const { ucol_close(collator); }

ListOrder::ListOrder(const std::string& localeName) {
    UErrorCode status = U_ZERO_ERROR;
    collator_.reset(ucol_open(IcuLocaleId(localeName).c_str(), &status));
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        collator_.reset(ucol_open("root", &status));
    }
    ucol_setStrength(collator_.get(), UCOL_SECONDARY);
}

ListOrder::~ListOrder() = default;

std::string ListOrder::UserLocaleName() {
    for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            return value;
        }
    }
    return "C";
}

void ListOrder::AppendSortKey(std::string_view bytes, std::string& keys) const {
    DecodeDetected(bytes, scratchText_);
    const auto textLength = static_cast<int32_t>(scratchText_.size());
    for (;;) {
        const int32_t needed = ucol_getSortKey(collator_.get(), scratchText_.data(), textLength,
                                               reinterpret_cast<uint8_t*>(scratchKey_.data()),
                                               static_cast<int32_t>(scratchKey_.size()));
        if (static_cast<std::size_t>(needed) <= scratchKey_.size()) {
            keys.append(scratchKey_.data(), static_cast<std::size_t>(needed) - 1);  // no final NUL
            return;
        }
        scratchKey_.resize(static_cast<std::size_t>(needed) * 2);
    }
}

bool ListOrder::Less(std::string_view a, std::string_view b) const {
    std::string keyA;
    std::string keyB;
    AppendSortKey(a, keyA);
    AppendSortKey(b, keyB);
    return keyA != keyB ? keyA < keyB : a < b;
}

void ListOrder::Sort(std::vector<std::string_view>& items) const {
    std::string keys;
    std::size_t textBytes = 0;
    for (const std::string_view item : items) {
        textBytes += item.size();
    }
    keys.reserve(textBytes + textBytes / 2);  // typical room; append grows it if needed
    std::vector<KeyedItem> keyed(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        keyed[i].offset = keys.size();
        AppendSortKey(items[i], keys);
        keyed[i].length = keys.size() - keyed[i].offset;
        keyed[i].prefix = KeyPrefix(std::string_view(keys).substr(keyed[i].offset));
        keyed[i].index = i;
    }
    const std::string_view allKeys(keys);
    std::sort(keyed.begin(), keyed.end(), [&](const KeyedItem& a, const KeyedItem& b) {
        if (a.prefix != b.prefix) {
            return a.prefix < b.prefix;
        }
        const int byKey =
            allKeys.substr(a.offset, a.length).compare(allKeys.substr(b.offset, b.length));
        return byKey != 0 ? byKey < 0 : items[a.index] < items[b.index];
    });
    std::vector<std::string_view> sorted;
    sorted.reserve(items.size());
    for (const KeyedItem& item : keyed) {
        sorted.push_back(items[item.index]);
    }
    items = std::move(sorted);
}

void ListOrder::Sort(std::vector<std::string>& lines) const {
    std::vector<std::string_view> views(lines.begin(), lines.end());
    Sort(views);
    std::vector<std::string> sorted(views.begin(), views.end());
    lines = std::move(sorted);
}

}  // namespace contacts
