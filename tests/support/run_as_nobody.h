#pragma once

#include <unistd.h>

namespace testing_support {

/// While it lives, file permissions apply to this process even when tests run as root: the
/// effective user becomes "nobody" and is restored afterwards.
class RunAsNobody {
public:
    RunAsNobody() : wasRoot_(::geteuid() == 0) {
        if (wasRoot_ && ::seteuid(kNobody) != 0) {
            wasRoot_ = false;
        }
    }
    ~RunAsNobody() {
        if (wasRoot_) {
            static_cast<void>(::seteuid(0));
        }
    }
    RunAsNobody(const RunAsNobody&) = delete;
    RunAsNobody& operator=(const RunAsNobody&) = delete;

private:
    static constexpr uid_t kNobody = 65534;
    bool wasRoot_;
};

}  // namespace testing_support
