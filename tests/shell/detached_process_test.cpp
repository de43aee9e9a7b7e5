/*
 * Runs real programs through shell::StartDetached, checking that an argument arrives with its
 * bytes intact and that a failed start returns false.
 */
#include "shell/detached_process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "support/temp_dir.h"

namespace {

using testing_support::slurp;
using testing_support::TempDir;

TEST(StartDetachedTest, HandsTheArgumentOverByteForByte) {
    TempDir dir;
    const std::string script = dir.write("record",
                                         "#!/bin/sh\nprintf '%s' \"$1\" > \"$2.part\"\n"
                                         "mv \"$2.part\" \"$2\"\n");
    ::chmod(script.c_str(), 0755);
    // The lone 0xFC byte is not valid UTF-8, and a shell re-reading the argument would act on the
    // space, semicolon and $(x).
    const std::string argument = dir / "Kontakte-M\xfcller/a b;$(x).kontakt";
    const std::string record = dir / "argument";
    ASSERT_TRUE(shell::StartDetached(script, {argument, record}));
    // Polls for up to 100 * 50 ms = 5 s; the script's final mv keeps a half-written record from
    // being compared.
    for (int wait = 0; wait < 100 && slurp(record) == "<missing>"; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(slurp(record), argument);
}

TEST(StartDetachedTest, AProgramThatCannotBeStartedIsReported) {
    TempDir dir;
    EXPECT_FALSE(shell::StartDetached("greylist-no-such-program", {}));
    const std::string notExecutable = dir.write("plain", "x");
    EXPECT_FALSE(shell::StartDetached(notExecutable, {}));
}

}  // namespace
