#include "contacts/list_order.h"

#include <unicode/ucol.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <numeric>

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

struct KeySpan {
    std::size_t offset;
    std::size_t length;
};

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
    DecodeDetected(bytes, scratch_);
    const auto textLength = static_cast<int32_t>(scratch_.size());
    const std::size_t start = keys.size();
    // Most keys are shorter than three bytes per character; grow once when they are not.
    std::size_t room = scratch_.size() * 3 + 16;
    for (;;) {
        keys.resize(start + room);
        const int32_t needed = ucol_getSortKey(collator_.get(), scratch_.data(), textLength,
                                               reinterpret_cast<uint8_t*>(keys.data() + start),
                                               static_cast<int32_t>(room));
        if (static_cast<std::size_t>(needed) <= room) {
            keys.resize(start + static_cast<std::size_t>(needed) - 1);  // drop the final NUL
            return;
        }
        room = static_cast<std::size_t>(needed);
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
    std::vector<KeySpan> spans(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        spans[i].offset = keys.size();
        AppendSortKey(items[i], keys);
        spans[i].length = keys.size() - spans[i].offset;
    }
    const auto key = [&](std::size_t i) {
        return std::string_view(keys).substr(spans[i].offset, spans[i].length);
    };
    std::vector<std::size_t> order(items.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const int byKey = key(a).compare(key(b));
        return byKey != 0 ? byKey < 0 : items[a] < items[b];
    });
    std::vector<std::string_view> sorted;
    sorted.reserve(items.size());
    for (const std::size_t i : order) {
        sorted.push_back(items[i]);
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
