/* Preloaded into greylist-cli by the fault test: the first fsync of a temporary file sends the
   process the signal named in GREYLIST_TEST_SIGNAL, so that it arrives in the middle of a
   write, every time. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int fsync(int fd) {
    static int (*real_fsync)(int) = NULL;
    static int sent = 0;
    if (real_fsync == NULL) {
        void* found = dlsym(RTLD_NEXT, "fsync");
        memcpy(&real_fsync, &found, sizeof real_fsync); /* POSIX's way past ISO C's rule */
    }
    const char* name = getenv("GREYLIST_TEST_SIGNAL");
    char path[64];
    char target[4096];
    snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(path, target, sizeof target - 1);
    if (!sent && name != NULL && length > 0) {
        target[length] = '\0';
        if (strstr(target, ".tmp") != NULL) {
            sent = 1;
            kill(getpid(), atoi(name));
        }
    }
    return real_fsync(fd);
}
