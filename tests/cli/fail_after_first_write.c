/* Preloaded into greylist-cli by the shared-folder test: a disk that fails under the file being
   written. Every write or pwrite to the file whose path is exactly GREYLIST_TEST_FAIL_PATH
   succeeds once and then fails with EIO, the writes that would put its previous bytes back
   included; other files (the backup beside it) are written as usual. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

static void* real(const char* name) {
    return dlsym(RTLD_NEXT, name);
}

/* Whether this write to fd fails: the second and every later one to the file. */
static int fails(int fd) {
    static int writes = 0;
    const char* failing = getenv("GREYLIST_TEST_FAIL_PATH");
    char link[64];
    char path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, path, sizeof path - 1);
    if (failing == NULL || length <= 0) {
        return 0;
    }
    path[length] = '\0';
    return strcmp(path, failing) == 0 && ++writes > 1;
}

ssize_t write(int fd, const void* bytes, size_t size) {
    ssize_t (*real_write)(int, const void*, size_t) = NULL;
    void* found = real("write");
    memcpy(&real_write, &found, sizeof real_write); /* POSIX's way past ISO C's rule */
    if (fails(fd)) {
        errno = EIO;
        return -1;
    }
    return real_write(fd, bytes, size);
}

ssize_t pwrite(int fd, const void* bytes, size_t size, off_t offset) {
    ssize_t (*real_pwrite)(int, const void*, size_t, off_t) = NULL;
    void* found = real("pwrite");
    memcpy(&real_pwrite, &found, sizeof real_pwrite);
    if (fails(fd)) {
        errno = EIO;
        return -1;
    }
    return real_pwrite(fd, bytes, size, offset);
}

ssize_t pwrite64(int fd, const void* bytes, size_t size, off_t offset) {
    return pwrite(fd, bytes, size, offset);
}
