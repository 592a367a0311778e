/* The baseline of the scan benchmark: walks a tree with readdir and reads the head of
   every WAV and AIFF file (.wav, .wave, .aif, .aiff, .aifc) as a scan needs it: it
   opens the file beside its folder, asks for its size and times (fstat), reads its
   first 48 bytes, and when the chunk at offset 12 is not the format (common) chunk,
   walks the chunk headers to that chunk as the scan's header reader does, through
   one 512-byte window read beyond the first 48 bytes; then it closes the file.
     walker [-t THREADS] FOLDER
   With one thread (the default) the walk is depth-first and recursive; with more,
   the threads take folders from one shared stack and each lists its folder and
   reads its files. Prints the number of files read. */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

static long found;

enum { notSound, wav, aiff };

static int endsIn(const char* name, size_t n, const char* ending) {
    size_t m = strlen(ending);
    return n >= m && strcasecmp(name + n - m, ending) == 0;
}

static int kindOf(const char* name) {
    size_t n = strlen(name);
    if (endsIn(name, n, ".wav") || endsIn(name, n, ".wave"))
        return wav;
    if (endsIn(name, n, ".aif") || endsIn(name, n, ".aiff") || endsIn(name, n, ".aifc"))
        return aiff;
    return notSound;
}

/* The bytes of a file at an offset: from its head where it holds them, else from
   one 512-byte window of the file, read again only when the bytes lie outside it. */
struct Reader {
    int fd;
    const unsigned char* head;
    size_t headBytes;
    unsigned char window[512];
    uint64_t windowAt;
    size_t windowBytes;
};

static size_t readAt(struct Reader* r, uint64_t at, unsigned char* out, size_t size) {
    if (at + size <= r->headBytes) {
        memcpy(out, r->head + at, size);
        return size;
    }
    if (r->windowBytes == 0 || at < r->windowAt || at + size > r->windowAt + sizeof r->window) {
        ssize_t got = pread(r->fd, r->window, sizeof r->window, (off_t)at);
        r->windowAt = at;
        r->windowBytes = got > 0 ? (size_t)got : 0;
    }
    uint64_t skip = at - r->windowAt;
    size_t n = skip >= r->windowBytes ? 0 : r->windowBytes - skip;
    if (n > size)
        n = size;
    memcpy(out, r->window + skip, n);
    return n;
}

/* Walks the chunk headers from offset 12 (at most 64, within the first MiB) to the
   chunk named want and reads the part of its body that holds the numbers, and on the
   way the first field of an RF64 size chunk. */
static void walkChunks(struct Reader* r, int bigEndian, int rf64, const char* want,
                       size_t bodyNeeded) {
    uint64_t at = 12;
    for (int n = 0; n < 64 && at + 8 <= (1u << 20); ++n) {
        unsigned char h[8], body[18];
        if (readAt(r, at, h, sizeof h) < sizeof h)
            return;
        uint32_t size =
            bigEndian ? (uint32_t)h[4] << 24 | (uint32_t)h[5] << 16 | (uint32_t)h[6] << 8 | h[7]
                      : (uint32_t)h[7] << 24 | (uint32_t)h[6] << 16 | (uint32_t)h[5] << 8 | h[4];
        if (memcmp(h, want, 4) == 0) {
            readAt(r, at + 8, body, size < bodyNeeded ? size : bodyNeeded);
            return;
        }
        if (rf64 && memcmp(h, "ds64", 4) == 0 && size >= 8)
            readAt(r, at + 8, body, 8);
        at += 8 + (uint64_t)size + (size & 1);
    }
}

static int readHead(int folder, const char* name, int kind) {
    unsigned char head[48] = {0};
    int fd = openat(folder, name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return 0;
    struct stat st;
    fstat(fd, &st);
    ssize_t got = pread(fd, head, sizeof head, 0);
    if (got > 0) {
        struct Reader r = {fd, head, (size_t)got, {0}, 0, 0};
        int riff = memcmp(head, "RIFF", 4) == 0;
        int rf64 = memcmp(head, "RF64", 4) == 0 || memcmp(head, "BW64", 4) == 0;
        if (kind == wav && (riff || rf64) && memcmp(head + 8, "WAVE", 4) == 0 &&
            memcmp(head + 12, "fmt ", 4) != 0)
            walkChunks(&r, 0, rf64, "fmt ", 16);
        else if (kind == aiff && memcmp(head, "FORM", 4) == 0 &&
                 (memcmp(head + 8, "AIFF", 4) == 0 || memcmp(head + 8, "AIFC", 4) == 0) &&
                 memcmp(head + 12, "COMM", 4) != 0)
            walkChunks(&r, 1, 0, "COMM", 18);
    }
    close(fd);
    return got > 0;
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
        int kind;
        if (e->d_type == DT_DIR) {
            snprintf(path, sizeof path, "%s/%s", folder, e->d_name);
            onFolder(path);
        } else if ((kind = kindOf(e->d_name)) != notSound) {
            read += readHead(dirfd(dir), e->d_name, kind);
        }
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
