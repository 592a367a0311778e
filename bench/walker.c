/* The baseline of the scan benchmark: walks a tree with readdir and opens, reads
   48 bytes of and closes every WAV and AIFF file. */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

static long found;

static int isSound(const char* name) {
    size_t n = strlen(name);
    return n >= 4 &&
           (strcasecmp(name + n - 4, ".wav") == 0 || strcasecmp(name + n - 4, ".aif") == 0);
}

static void walk(const char* folder) {
    DIR* dir = opendir(folder);
    if (!dir)
        return;
    struct dirent* e;
    char path[4096];
    while ((e = readdir(dir)) != NULL) {
        if (e->d_name[0] == '.')
            continue;
        snprintf(path, sizeof path, "%s/%s", folder, e->d_name);
        if (e->d_type == DT_DIR) {
            walk(path);
        } else if (isSound(e->d_name)) {
            char buffer[48];
            int fd = open(path, O_RDONLY);
            if (fd >= 0) {
                if (read(fd, buffer, sizeof buffer) > 0)
                    ++found;
                close(fd);
            }
        }
    }
    closedir(dir);
}

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    walk(argv[1]);
    printf("%ld\n", found);
    return 0;
}
