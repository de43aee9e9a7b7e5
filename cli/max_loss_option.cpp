#include "cli/max_loss_option.h"

#include <charconv>

#include "cli/options.h"
#include "core/messages.h"
#include "core/user_error.h"

namespace cli {

double ParseMaxLoss(const std::string& text) {
    double value = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Written so that NaN, which compares false to everything, is refused too.
    if (error != std::errc{} || end != text.data() + text.size() || !(value >= 0 && value <= 100)) {
        // A German locale writes 12,5; the option is read the same under every locale.
        throw UsageError(core::FormatMessage(text.find(',') != std::string::npos
                                                 ? core::messages::cli::kMaxLossWithComma
                                                 : core::messages::cli::kMaxLossInvalid,
                                             text));
    }
    return value + 0.0;  // -0 is 0
}

}  // namespace cli
