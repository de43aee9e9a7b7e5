/*
 * Turns a system error number into a cause for the user and joins causes to message texts.
 * WithCause for a number looks its text up through ErrorCause and passes it to the string
 * overload, so both forms end up with the same shape.
 */
#include "core/files/error_cause.h"

#include <cerrno>

#include "core/messages.h"
#include "core/user_error.h"

namespace core {

std::string ErrorCause(int error) {
    namespace cause = messages::cause;
    switch (error) {
        case ENOENT:
            return cause::kNotFound;
        case EACCES:
        case EPERM:
            return cause::kNoPermission;
        case ENOTDIR:
            return cause::kNotADirectory;
        case EISDIR:
            return cause::kIsADirectory;
        case EEXIST:
            return cause::kExists;
        case ELOOP:
            return cause::kLinkLoop;
        case ENAMETOOLONG:
            return cause::kNameTooLong;
        case EROFS:
            return cause::kReadOnlyFileSystem;
        case ENOSPC:
            return cause::kNoSpace;
        case EDQUOT:
            return cause::kQuotaExceeded;
        case EFBIG:
            return cause::kFileTooLarge;
        case EIO:
            return cause::kInOut;
        case EMFILE:
        case ENFILE:
            return messages::kTooManyOpenFiles;  // the import's own text: one text per error
        case ENOLCK:
            return cause::kNoLocks;
        case ENOSYS:
            return cause::kNotImplemented;
        // On Linux ENOTSUP has the same value, so it lands here too; a case of its own would not
        // compile.
        case EOPNOTSUPP:
            return cause::kNotSupported;
        case EPIPE:
            return cause::kBrokenPipe;
        case EBADF:
            return cause::kBadDescriptor;
        default:
            // ETIMEDOUT, for one, has no case, so its message carries the bare number.
            return FormatMessage(cause::kSystemError, std::to_string(error));
    }
}

std::string WithCause(std::string_view text, std::string_view cause) {
    // The result owns its bytes, so neither view has to outlive the call.
    std::string message(text);
    message += ": ";
    message += cause;
    return message;
}

std::string WithCause(std::string_view text, int error) {
    return WithCause(text, ErrorCause(error));
}

}  // namespace core
