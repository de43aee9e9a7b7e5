#include "core/whitelist/public_suffix.h"

#include <libpsl.h>

#include <memory>
#include <string>

namespace core {
namespace {

struct PslCloser {
    void operator()(psl_ctx_t* context) const { psl_free(context); }
};

// The newer of the list built into libpsl and the one the system installs with it.
const psl_ctx_t* SuffixList() {
    static const std::unique_ptr<psl_ctx_t, PslCloser> list([] {
        psl_ctx_t* latest = psl_latest(nullptr);
        return latest != nullptr ? latest : const_cast<psl_ctx_t*>(psl_builtin());
    }());
    return list.get();
}

}  // namespace

bool IsPublicSuffix(std::string_view domain) {
    if (domain.empty()) {
        return false;
    }
    thread_local std::string name;
    name.assign(domain);
    return psl_is_public_suffix2(SuffixList(), name.c_str(),
                                 PSL_TYPE_ANY | PSL_TYPE_NO_STAR_RULE) != 0;
}

}  // namespace core
