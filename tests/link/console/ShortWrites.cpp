// Preloaded into the program by a test: every write to a regular file takes
// at most 1000 bytes, a short count without an error, as a network or FUSE
// file system or a signal may give it.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" ssize_t write(int fd, const void* buffer, size_t count) {
    using Write = ssize_t (*)(int, const void*, size_t);
    static const Write system = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "write"));
    constexpr size_t kMostTaken = 1000;
    struct stat status {};
    if (count > kMostTaken && fstat(fd, &status) == 0 && S_ISREG(status.st_mode))
        count = kMostTaken;
    return system(fd, buffer, count);
}
