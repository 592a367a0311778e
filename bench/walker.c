/* The baseline of the scan benchmark: walks a tree with readdir and opens, reads
   48 bytes of and closes every WAV and AIFF file (.wav, .wave, .aif, .aiff).
     walker [-t THREADS] FOLDER
   With one thread (the default) the walk is depth-first and recursive; with more,
   the threads take folders from one shared stack and each lists its folder and
   reads its files. Prints the number of files read. */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

static long found;

static int isSound(const char* name) {
    static const char* const endings[] = {".wav", ".aif", ".wave", ".aiff"};
    size_t n = strlen(name);
    for (size_t i = 0; i < sizeof endings / sizeof endings[0]; ++i) {
        size_t m = strlen(endings[i]);
        if (n >= m && strcasecmp(name + n - m, endings[i]) == 0)
            return 1;
    }
    return 0;
}

static int readHead(const char* path) {
    char buffer[48];
    int fd = open(path, O_RDONLY);
    if (fd < 0)
        return 0;
    int got = read(fd, buffer, sizeof buffer) > 0;
    close(fd);
    return got;
}

/* Lists folder; calls onFolder for every subfolder and reads every sound file. */
static long listFolder(const char* folder, void (*onFolder)(const char*)) {
    DIR* dir = opendir(folder);
    if (!dir)
        return 0;
    long read = 0;
    struct dirent* e;
    char path[4096];
    while ((e = readdir(dir)) != NULL) {
        if (e->d_name[0] == '.')
            continue;
        snprintf(path, sizeof path, "%s/%s", folder, e->d_name);
        if (e->d_type == DT_DIR)
            onFolder(path);
        else if (isSound(e->d_name))
            read += readHead(path);
    }
    closedir(dir);
    return read;
}

static void walk(const char* folder) {
    found += listFolder(folder, walk);
}

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t ready = PTHREAD_COND_INITIALIZER;
static char** stack;
static size_t stackSize, stackCapacity;
static size_t busy; /* folders on the stack or being listed */

static void push(const char* folder) {
    char* copy = strdup(folder);
    pthread_mutex_lock(&lock);
    if (stackSize == stackCapacity) {
        stackCapacity = stackCapacity ? 2 * stackCapacity : 1024;
        stack = realloc(stack, stackCapacity * sizeof *stack);
    }
    stack[stackSize++] = copy;
    ++busy;
    pthread_cond_signal(&ready);
    pthread_mutex_unlock(&lock);
}

static void* worker(void* unused) {
    (void)unused;
    long read = 0;
    pthread_mutex_lock(&lock);
    for (;;) {
        while (stackSize == 0 && busy > 0)
            pthread_cond_wait(&ready, &lock);
        if (stackSize == 0)
            break;
        char* folder = stack[--stackSize];
        pthread_mutex_unlock(&lock);
        read += listFolder(folder, push);
        free(folder);
        pthread_mutex_lock(&lock);
        if (--busy == 0)
            pthread_cond_broadcast(&ready);
    }
    found += read;
    pthread_mutex_unlock(&lock);
    return NULL;
}

int main(int argc, char** argv) {
    int threads = 1;
    if (argc == 4 && strcmp(argv[1], "-t") == 0)
        threads = atoi(argv[2]);
    else if (argc != 2)
        return 2;
    const char* root = argv[argc - 1];
    if (threads <= 1) {
        walk(root);
    } else {
        pthread_t ids[256];
        if (threads > 256)
            threads = 256;
        push(root);
        for (int i = 0; i < threads; ++i)
            pthread_create(&ids[i], NULL, worker, NULL);
        for (int i = 0; i < threads; ++i)
            pthread_join(ids[i], NULL);
    }
    printf("%ld\n", found);
    return 0;
}
