/* Preloaded into greylist-cli by the fault test: storage as slow as a busy network share.
   Every write or pwrite to a file whose path contains GREYLIST_TEST_SLOW_PATH writes at most
   64 KiB and then waits 5 ms; the first such write writes the line "writing PID" to
   GREYLIST_TEST_SLOW_MARK (created when missing), so that the test knows the write is under
   way and which process makes it: a test that made it a FIFO and reads it wakes at that
   moment, however loaded the machine (tests/support/slow_writes.sh). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

enum { kSlowPiece = 64 * 1024 };

static void* real(const char* name) {
    return dlsym(RTLD_NEXT, name);
}

static int is_slow(int fd) {
    const char* slow = getenv("GREYLIST_TEST_SLOW_PATH");
    char link[64];
    char path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, path, sizeof path - 1);
    if (slow == NULL || length <= 0) {
        return 0;
    }
    path[length] = '\0';
    return strstr(path, slow) != NULL;
}

static void wait_a_little(void) {
    static int marked = 0;
    const char* mark = getenv("GREYLIST_TEST_SLOW_MARK");
    if (!marked && mark != NULL) {
        marked = 1;
        ssize_t (*real_write)(int, const void*, size_t) = NULL;
        void* found = real("write");
        memcpy(&real_write, &found, sizeof real_write);
        char line[32];
        const int length = snprintf(line, sizeof line, "writing %ld\n", (long)getpid());
        const int fd = open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0) {
            real_write(fd, line, (size_t)length);
            close(fd);
        }
    }
    const struct timespec pause = {0, 5 * 1000 * 1000};
    nanosleep(&pause, NULL);
}

ssize_t write(int fd, const void* bytes, size_t size) {
    ssize_t (*real_write)(int, const void*, size_t) = NULL;
    void* found = real("write");
    memcpy(&real_write, &found, sizeof real_write); /* POSIX's way past ISO C's rule */
    if (!is_slow(fd)) {
        return real_write(fd, bytes, size);
    }
    const ssize_t written = real_write(fd, bytes, size < kSlowPiece ? size : kSlowPiece);
    wait_a_little();
    return written;
}

ssize_t pwrite(int fd, const void* bytes, size_t size, off_t offset) {
    ssize_t (*real_pwrite)(int, const void*, size_t, off_t) = NULL;
    void* found = real("pwrite");
    memcpy(&real_pwrite, &found, sizeof real_pwrite);
    if (!is_slow(fd)) {
        return real_pwrite(fd, bytes, size, offset);
    }
    const ssize_t written =
        real_pwrite(fd, bytes, size < kSlowPiece ? size : kSlowPiece, offset);
    wait_a_little();
    return written;
}

ssize_t pwrite64(int fd, const void* bytes, size_t size, off_t offset) {
    return pwrite(fd, bytes, size, offset);
}
