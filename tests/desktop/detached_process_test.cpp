#include "desktop/detached_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "support/temp_dir.h"

namespace {

using testing_support::slurp;
using testing_support::TempDir;

// A script that writes its first argument to the file its second one names.
std::string WriteRecordingScript(const TempDir& dir, std::string_view name) {
    const std::string script = dir.write(name,
                                         "#!/bin/sh\nprintf '%s' \"$1\" > \"$2.part\"\n"
                                         "mv \"$2.part\" \"$2\"\n");
    ::chmod(script.c_str(), 0755);
    return script;
}

std::string WaitForFile(const std::string& path) {
    for (int wait = 0; wait < 100 && slurp(path) == "<missing>"; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return slurp(path);
}

TEST(StartDetachedTest, HandsTheArgumentOverByteForByte) {
    TempDir dir;
    const std::string script = WriteRecordingScript(dir, "record");
    const std::string argument = dir / "Kontakte-M\xfcller/a b;$(x).kontakt";
    const std::string record = dir / "argument";
    ASSERT_TRUE(desktop::StartDetached(script, {argument, record}));
    EXPECT_EQ(WaitForFile(record), argument);
}

// The path is searched before the fork: a folder or a file without the execute bit of that
// name earlier on the PATH is passed over, as the shell would.
TEST(StartDetachedTest, FindsAProgramOnThePath) {
    TempDir dir;
    dir.mkdir("folder/greylist-recorder");
    dir.write("plain/greylist-recorder", "x");
    WriteRecordingScript(dir, "bin/greylist-recorder");
    const std::string previousPath = std::getenv("PATH");
    const std::string searched =
        dir / "missing:" + dir / "folder:" + dir / "plain:" + dir / "bin:" + previousPath;
    ::setenv("PATH", searched.c_str(), 1);
    const std::string record = dir / "argument";
    const bool started = desktop::StartDetached("greylist-recorder", {"auf dem Pfad", record});
    ::setenv("PATH", previousPath.c_str(), 1);
    ASSERT_TRUE(started);
    EXPECT_EQ(WaitForFile(record), "auf dem Pfad");
}

// The window blocks SIGINT, SIGTERM and SIGHUP in all its threads; a program it starts must
// still be ended by them. cp, which leaves its signal mask alone (a shell clears it), copies its
// own status.
TEST(StartDetachedTest, TheProgramStartsWithNoSignalBlocked) {
    TempDir dir;
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGINT);
    sigset_t previous;
    ::pthread_sigmask(SIG_BLOCK, &ending, &previous);
    const std::string record = dir / "status";
    const bool started = desktop::StartDetached("cp", {"/proc/self/status", record});
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ASSERT_TRUE(started);
    std::string status;
    for (int wait = 0; wait < 100 && status.find("\nSigCgt:") == std::string::npos; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        status = slurp(record);
    }
    EXPECT_NE(status.find("\nSigBlk:\t0000000000000000\n"), std::string::npos) << status;
}

TEST(StartDetachedTest, AProgramThatCannotBeStartedIsReported) {
    TempDir dir;
    EXPECT_FALSE(desktop::StartDetached("greylist-no-such-program", {}));
    const std::string notExecutable = dir.write("plain", "x");
    EXPECT_FALSE(desktop::StartDetached(notExecutable, {}));
}

}  // namespace
