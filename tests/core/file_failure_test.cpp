// One fault of the system, met by each operation that writes a file: every one reports it the
// same way, and none loses the file it was replacing.
#include "core/files/file_failure.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "core/files/error_cause.h"
#include "core/files/file_io.h"
#include "core/files/write_signals.h"
#include "core/lists/contact_import.h"
#include "core/lists/contact_list_sort.h"
#include "core/whitelist/list_order.h"
#include "core/whitelist/whitelist_run.h"
#include "support/case_name.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::slurp;
using testing_support::TempDir;

// Large enough to pass every limit below, in the shapes each operation reads.
std::string Domains(std::string_view prefix, std::string_view lineEnd) {
    std::string text;
    for (int i = 0; i < 3000; ++i) {
        text.append(prefix).append("domain").append(std::to_string(i)).append(".example");
        text.append(lineEnd);
    }
    return text;
}

const std::string kOldList = "*@keep.de\r\n";

// An operation that writes the file `file` in the folder place from the inputs that prepare
// puts into scratch (before the fault, which would cut them short).
struct Operation {
    const char* file;
    std::function<std::string()> previous;  // what the file holds before
    std::function<void(const TempDir& scratch)> prepare;
    std::function<void(const TempDir& scratch, const std::string& place)> run;
};

const Operation kImport{
    "domains.kontakt", [] { return kOldList; },
    [](const TempDir& scratch) { scratch.write("domains.txt", Domains("", "\n")); },
    [](const TempDir& scratch, const std::string& place) {
        core::ImportContactList(scratch / "domains.txt", place);
    }};

const Operation kWhitelistRun{"twexlist.txt", [] { return kOldList; },
                              [](const TempDir& scratch) {
                                  scratch.write("kontakte/kunden.kontakt",
                                                Domains("info@", "\r\n"));
                              },
                              [](const TempDir& scratch, const std::string& place) {
                                  core::WhitelistRunRequest request;
                                  request.contactFolder = scratch / "kontakte";
                                  request.target = place + "/twexlist.txt";
                                  request.guarded = false;
                                  core::RunWhitelist(request, core::ListOrder("de_DE"));
                              }};

const Operation kListSave{"kunden.kontakt", [] { return kOldList; }, [](const TempDir&) {},
                          [](const TempDir&, const std::string& place) {
                              core::WriteText(place + "/kunden.kontakt", Domains("*@", "\r\n"));
                          }};

const Operation kListSort{
    "kunden.kontakt", [] { return Domains("*@", "\r\n"); }, [](const TempDir&) {},
    [](const TempDir&, const std::string& place) {
        core::SortContactList(place + "/kunden.kontakt", core::ListOrder("de_DE"));
    }};

enum class Fault { FileSizeLimit, FullDisk, ReadOnlyDisk };

struct FaultCase {
    const char* name;
    const Operation* operation;
    Fault fault;
    const char* message;  // "%s" stands for the folder written in
};

const FaultCase kFaultCases[] = {
    {"import_over_the_file_size_limit", &kImport, Fault::FileSizeLimit,
     "E/A-Fehler 27: Datei zu groß"},
    {"whitelist_over_the_file_size_limit", &kWhitelistRun, Fault::FileSizeLimit,
     "Stream-Schreibfehler: Datei zu groß"},
    {"list_save_over_the_file_size_limit", &kListSave, Fault::FileSizeLimit,
     "Stream-Schreibfehler: Datei zu groß"},
    {"list_sort_over_the_file_size_limit", &kListSort, Fault::FileSizeLimit,
     "Stream-Schreibfehler: Datei zu groß"},
    {"import_on_a_full_disk", &kImport, Fault::FullDisk,
     "E/A-Fehler 28: Auf dem Gerät ist kein Speicherplatz mehr verfügbar"},
    {"whitelist_on_a_full_disk", &kWhitelistRun, Fault::FullDisk,
     "Stream-Schreibfehler: Auf dem Gerät ist kein Speicherplatz mehr verfügbar"},
    {"list_save_on_a_full_disk", &kListSave, Fault::FullDisk,
     "Stream-Schreibfehler: Auf dem Gerät ist kein Speicherplatz mehr verfügbar"},
    {"list_sort_on_a_full_disk", &kListSort, Fault::FullDisk,
     "Stream-Schreibfehler: Auf dem Gerät ist kein Speicherplatz mehr verfügbar"},
    // Nothing can be created there: the fixed text of a file that cannot be created names it.
    {"import_on_a_read_only_disk", &kImport, Fault::ReadOnlyDisk,
     "E/A-Fehler 30: Das Dateisystem ist nur lesbar"},
    {"whitelist_on_a_read_only_disk", &kWhitelistRun, Fault::ReadOnlyDisk,
     "Datei %s/twexlist.txt kann nicht erstellt werden"},
    {"list_save_on_a_read_only_disk", &kListSave, Fault::ReadOnlyDisk,
     "Datei %s/kunden.kontakt kann nicht erstellt werden"},
    {"list_sort_on_a_read_only_disk", &kListSort, Fault::ReadOnlyDisk,
     "Datei %s/kunden.kontakt kann nicht erstellt werden"},
};

// A small file system of its own over a scratch folder, unmounted when it goes.
class SmallDisk {
public:
    explicit SmallDisk(std::string folder) : folder_(std::move(folder)) {
        mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", 0, "size=256k") == 0;
    }
    ~SmallDisk() {
        if (mounted_) {
            ::umount2(folder_.c_str(), MNT_DETACH);
        }
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }

    // Lets nothing be written any more.
    void MakeReadOnly() const {
        ::mount("tmpfs", folder_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=256k");
    }

    // Takes every byte that is left.
    void Fill() const {
        std::ofstream filler(folder_ + "/filler", std::ios::binary);
        const std::string block(4096, '\0');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) &&
               filler.flush()) {
        }
    }

private:
    std::string folder_;
    bool mounted_ = false;
};

// Runs in a death-test child: the operation, under the file size limit where that is the
// fault, its message printed.
void RunUnder(Fault fault, const Operation& operation, const TempDir& scratch,
              const std::string& place) {
    core::PrepareProcessForFileWrites();  // as both programs start: SIGXFSZ ignored
    if (fault == Fault::FileSizeLimit) {
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    try {
        operation.run(scratch, place);
        std::fputs("<no error>", stderr);
    } catch (const core::UserError& error) {
        std::fputs(error.what(), stderr);
    }
    std::_Exit(0);
}

class FileFaultDeathTest : public testing::TestWithParam<FaultCase> {};

TEST_P(FileFaultDeathTest, EachOperationNamesTheCauseAndKeepsThePreviousFile) {
    const FaultCase& row = GetParam();
    TempDir scratch;
    const std::string place = scratch.mkdir("ziel");
    std::optional<SmallDisk> disk;
    if (row.fault != Fault::FileSizeLimit) {
        disk.emplace(place);
        if (!disk->mounted()) {
            GTEST_SKIP() << "a full or read-only disk needs a tmpfs of its own, and mounting one "
                            "needs root in a namespace that allows it";
        }
    }
    row.operation->prepare(scratch);
    const std::string target = place + "/" + row.operation->file;
    const std::string previous = row.operation->previous();
    std::ofstream(target, std::ios::binary) << previous;
    if (row.fault == Fault::FullDisk) {
        disk->Fill();
    }
    if (row.fault == Fault::ReadOnlyDisk) {
        disk->MakeReadOnly();
    }
    EXPECT_EXIT(RunUnder(row.fault, *row.operation, scratch, place), testing::ExitedWithCode(0),
                "^" + core::FormatMessage(row.message, place) + "$");
    EXPECT_EQ(slurp(target), previous);
    for (const auto& entry : fs::directory_iterator(place)) {
        EXPECT_NE(entry.path().filename().string().front(), '.') << "left behind: " << entry.path();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FileFaultDeathTest, testing::ValuesIn(kFaultCases),
                         testing_support::CaseName());

// A lock that cannot be taken says why in German, and a wait for it that ran out or was
// cancelled says that instead of a cause.
struct LockFailureCase {
    std::string name;
    int error;
    std::string message;
};

class LockFailureTest : public testing::TestWithParam<LockFailureCase> {};

TEST_P(LockFailureTest, SaysWhyInGerman) {
    const core::FileFailure failure{core::FileFailure::Step::Lock, GetParam().error, "/x/t.txt"};
    EXPECT_EQ(std::string(core::FileError(failure).what()), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LockFailureTest,
    testing::Values(
        LockFailureCase{"no_locks", ENOLCK,
                        "Datei /x/t.txt kann nicht gesperrt werden: Keine Sperren verfügbar"},
        LockFailureCase{"not_implemented", ENOSYS,
                        "Datei /x/t.txt kann nicht gesperrt werden: Funktion nicht implementiert"},
        LockFailureCase{"not_supported", EOPNOTSUPP,
                        "Datei /x/t.txt kann nicht gesperrt werden: Die Operation wird nicht "
                        "unterstützt"},
        LockFailureCase{"wait_ran_out", ETIMEDOUT,
                        "Datei /x/t.txt ist weiterhin gesperrt; Schreiben aufgegeben"},
        LockFailureCase{"wait_cancelled", ECANCELED,
                        "Warten auf die gesperrte Datei /x/t.txt abgebrochen"}),
    testing_support::CaseName());

// An error number has one German text, whether it is a cause or the import's own message.
TEST(ErrorCauseTest, TooManyOpenFilesHasOneText) {
    for (const int error : {EMFILE, ENFILE}) {
        const core::FileFailure failure{core::FileFailure::Step::Open, error, "/x/a.txt"};
        EXPECT_EQ(core::ErrorCause(error), core::InOutError(failure).pattern());
    }
}

}  // namespace
