/* Run as another local user by the race test: swaps two names of a folder (a folder and a link
   to somewhere else, or a file and such a link) with renameat2(RENAME_EXCHANGE), as fast as it
   can, until it is killed. A run that resolved a path and then used it again by name would
   now and then meet the link in the place it had checked. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 4) {
        fputs("usage: path_swapper FOLDER NAME OTHER-NAME\n", stderr);
        return 2;
    }
    const int folder = open(argv[1], O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        perror(argv[1]);
        return 1;
    }
    for (;;) {
        if (renameat2(folder, argv[2], folder, argv[3], RENAME_EXCHANGE) != 0) {
            perror("renameat2");
            return 1;
        }
    }
}
