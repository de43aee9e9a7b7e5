#include "core/files/file_failure.h"

#include <cerrno>

#include "core/files/error_cause.h"
#include "core/files/file_io.h"
#include "core/files/temp_file.h"
#include "core/messages.h"

namespace core {
namespace {

// The import's texts for the errors that have one; empty for the rest.
std::string InOutText(const FileFailure& failure) {
    switch (failure.error) {
        case ENOENT:
            return IsDirectory(FolderOf(failure.path)) ? messages::kFileNotFound
                                                       : messages::kInvalidFileName;
        case ENOTDIR:
            return messages::kInvalidFileName;
        case EMFILE:
        case ENFILE:
            return messages::kTooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EISDIR:  // a folder cannot be opened as a file
            return messages::kFileAccessDenied;
        default:
            return {};
    }
}

// A wait that ran out or was cancelled is no failure of the system: it says so.
UserError LockError(const FileFailure& failure) {
    switch (failure.error) {
        case ETIMEDOUT:
            return UserError(messages::kLockWaitGaveUp, failure.path);
        case ECANCELED:
            return UserError(messages::kLockWaitCancelled, failure.path);
        default:
            return UserError(WithCause(messages::kCannotLock, failure.error), failure.path);
    }
}

// The fixed text of a step, with a cause of our own where the failure has one.
UserError Fixed(const char* text, const FileFailure& failure) {
    return failure.cause.empty() ? UserError(text, failure.path)
                                 : UserError(WithCause(text, failure.cause), failure.path);
}

}  // namespace

UserError FileError(const FileFailure& failure) {
    switch (failure.step) {
        case FileFailure::Step::Open:
        case FileFailure::Step::Read:
            return Fixed(messages::kCannotOpen, failure);
        case FileFailure::Step::Create:
            return Fixed(messages::kCannotCreate, failure);
        case FileFailure::Step::Lock:
            return LockError(failure);
        case FileFailure::Step::PutBack:
            return UserError(WithCause(messages::kCannotPutBack, failure.error), failure.path);
        case FileFailure::Step::Write:
            break;
    }
    // The fixed text names no file; a window or the command line names none either.
    return UserError(WithCause(messages::kStreamWriteError, failure.error));
}

UserError InOutError(const FileFailure& failure) {
    if (failure.step == FileFailure::Step::Lock &&
        (failure.error == ETIMEDOUT || failure.error == ECANCELED)) {
        return LockError(failure);
    }
    std::string text = InOutText(failure);
    if (!failure.cause.empty()) {
        text = WithCause(text.empty() ? messages::kFileAccessDenied : text, failure.cause);
    } else if (text.empty()) {
        text = WithCause(FormatMessage(messages::kInOutError, std::to_string(failure.error)),
                         failure.error);
    }
    return UserError(text, failure.path);
}

}  // namespace core
