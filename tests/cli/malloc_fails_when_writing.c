/* Preloaded into greylist-cli by the fault test: memory runs out just as a write begins. From
   the creation of a temporary file or the reservation of space for a file written in place on,
   every allocation of 4 KiB or more fails, as it would under a tight memory limit. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stddef.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

extern void* __libc_malloc(size_t size);

static int writing = 0;

void* malloc(size_t size) {
    if (writing && size >= 4096) {
        errno = ENOMEM;
        return NULL;
    }
    return __libc_malloc(size);
}

static int opened(const char* path, int flags, mode_t mode) {
    if ((flags & O_CREAT) != 0 && strstr(path, ".tmp") != NULL) {
        writing = 1;
    }
    return (int)syscall(SYS_openat, AT_FDCWD, path, flags, mode);
}

static mode_t mode_of(int flags, va_list arguments) {
    return (flags & (O_CREAT | O_TMPFILE)) != 0 ? (mode_t)va_arg(arguments, int) : 0;
}

int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = mode_of(flags, arguments);
    va_end(arguments);
    return opened(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = mode_of(flags, arguments);
    va_end(arguments);
    return opened(path, flags, mode);
}

int posix_fallocate(int fd, off_t offset, off_t length) {
    writing = 1;
    const int error = fallocate(fd, 0, offset, length) == 0 ? 0 : errno;
    return error;
}

int posix_fallocate64(int fd, off_t offset, off_t length) {
    return posix_fallocate(fd, offset, length);
}
