// A backup beside a file is outside data: anyone who may write the folder can put a file of
// that name there. The input is the file's length (two bytes, little-endian), the file's bytes,
// then the backup's. The head's device and inode are made the file's own, so that the judgement
// reaches the bytes; whatever it finds, putting back must give the previous bytes the backup
// holds, and nothing may crash or read past the files.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "core/files/backup_proof.h"
#include "input_file.h"

namespace {

std::string Contents(int fd) {
    std::string bytes(static_cast<std::size_t>(::lseek(fd, 0, SEEK_END)), '\0');
    if (::pread(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
        std::abort();
    }
    return bytes;
}

void PutNumber(std::string& bytes, std::size_t at, std::uint64_t number) {
    for (std::size_t i = 0; i < 8; ++i) {
        bytes[at + i] = static_cast<char>(number >> (8 * i));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const std::size_t fileSize = std::min<std::size_t>(size - 2, data[0] | data[1] << 8);
    const std::string_view input(reinterpret_cast<const char*>(data) + 2, size - 2);
    static InputFile file;
    static InputFile backup;
    static const int fileFd = ::open(file.Holding("").c_str(), O_RDWR | O_CLOEXEC);
    static const int backupFd = ::open(backup.Holding("").c_str(), O_RDONLY | O_CLOEXEC);
    file.Holding(input.substr(0, fileSize));
    std::string backupBytes(input.substr(fileSize));
    const std::optional<core::FileIdentity> identity = core::IdentityOf(fileFd);
    if (!identity) {
        std::abort();
    }
    if (backupBytes.size() >= 16 + 32) {
        PutNumber(backupBytes, 16, identity->device);
        PutNumber(backupBytes, 24, identity->inode);
        PutNumber(backupBytes, 32, identity->generation ? 1 : 0);
        PutNumber(backupBytes, 40, identity->generation.value_or(0));
    }
    backup.Holding(backupBytes);
    const core::BackupJudgement judgement = core::JudgeBackup(backupFd, fileFd, "twexlist.txt");
    if (judgement.verdict == core::BackupVerdict::Interrupted) {
        if (judgement.oldOffset + judgement.oldSize != backupBytes.size() ||
            core::PutPreviousBack(fileFd, judgement.oldSize,
                                  core::PreviousBytesIn(backupFd, judgement)) != 0 ||
            Contents(fileFd) != backupBytes.substr(judgement.oldOffset)) {
            std::abort();
        }
    }
    return 0;
}
