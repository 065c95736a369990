// LD_PRELOAD library that makes the disk fill up: once the regular files a process writes have
// grown by QV_DISK_FREE_BYTES bytes in all, every further write that would grow a file stops where
// the room ends and then fails with ENOSPC, as on a full disk. Writes inside a file's present size
// take no new room and go through, as they do there. Pipes and terminals are never touched, so the
// program can still say what went wrong.
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

long long roomLeft() {
    static long long room = [] {
        const char* v = std::getenv("QV_DISK_FREE_BYTES");
        return v ? std::atoll(v) : -1; // unset: unlimited
    }();
    return room;
}

long long& used() {
    static long long n = 0;
    return n;
}

template <typename F> F real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// How many of `length` bytes written at `offset` (-1: the file position) fit; -1 with errno set
// when none does.
ssize_t fitting(int fd, off_t offset, size_t length) {
    if (roomLeft() < 0 || length == 0) return ssize_t(length);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return ssize_t(length);
    if (offset < 0) {
        const int flags = ::fcntl(fd, F_GETFL);
        offset = (flags >= 0 && (flags & O_APPEND)) ? st.st_size : ::lseek(fd, 0, SEEK_CUR);
        if (offset < 0) return ssize_t(length);
    }
    const long long end = (long long)offset + (long long)length;
    const long long growth = end > st.st_size ? end - std::max<long long>(st.st_size, offset) : 0;
    const long long inside = (long long)length - growth;
    const long long room = roomLeft() - used();
    if (growth <= room) {
        used() += growth;
        return ssize_t(length);
    }
    const long long allowed = inside + std::max(0LL, room);
    if (allowed <= 0) {
        errno = ENOSPC;
        return -1;
    }
    used() += std::max(0LL, room);
    return ssize_t(allowed);
}

} // namespace

extern "C" {

ssize_t write(int fd, const void* buf, size_t n) {
    static auto next = real<ssize_t (*)(int, const void*, size_t)>("write");
    const ssize_t fit = fitting(fd, -1, n);
    return fit < 0 ? -1 : next(fd, buf, size_t(fit));
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t at) {
    static auto next = real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    const ssize_t fit = fitting(fd, at, n);
    return fit < 0 ? -1 : next(fd, buf, size_t(fit), at);
}

ssize_t pwrite64(int fd, const void* buf, size_t n, off_t at) {
    static auto next = real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite64");
    const ssize_t fit = fitting(fd, at, n);
    return fit < 0 ? -1 : next(fd, buf, size_t(fit), at);
}

// Vectored writes go through whole or not at all: enough for the callers that use them.
ssize_t writev(int fd, const struct iovec* iov, int count) {
    static auto next = real<ssize_t (*)(int, const struct iovec*, int)>("writev");
    size_t n = 0;
    for (int i = 0; i < count; ++i)
        n += iov[i].iov_len;
    const ssize_t fit = fitting(fd, -1, n);
    if (fit < 0) return -1;
    if (size_t(fit) < n) {
        errno = ENOSPC;
        return -1;
    }
    return next(fd, iov, count);
}

int ftruncate(int fd, off_t length) {
    static auto next = real<int (*)(int, off_t)>("ftruncate");
    struct stat st {};
    if (length > 0 && ::fstat(fd, &st) == 0 && length > st.st_size &&
        fitting(fd, st.st_size, size_t(length - st.st_size)) != ssize_t(length - st.st_size)) {
        errno = ENOSPC;
        return -1;
    }
    return next(fd, length);
}

int ftruncate64(int fd, off_t length) {
    return ftruncate(fd, length);
}

int fallocate(int fd, int mode, off_t at, off_t length) {
    static auto next = real<int (*)(int, int, off_t, off_t)>("fallocate");
    if (fitting(fd, at, size_t(length)) != ssize_t(length)) {
        errno = ENOSPC;
        return -1;
    }
    return next(fd, mode, at, length);
}

int posix_fallocate(int fd, off_t at, off_t length) {
    static auto next = real<int (*)(int, off_t, off_t)>("posix_fallocate");
    if (fitting(fd, at, size_t(length)) != ssize_t(length)) return ENOSPC;
    return next(fd, at, length);
}

// Copies inside the kernel would slip past the count: tell the caller to copy by read and write.
ssize_t copy_file_range(int, off_t*, int, off_t*, size_t, unsigned) {
    errno = EXDEV;
    return -1;
}

ssize_t sendfile(int out, int in, off_t* offset, size_t n) {
    static auto next = real<ssize_t (*)(int, int, off_t*, size_t)>("sendfile");
    // Callers ask for far more than the source holds; count only what can be copied.
    struct stat st {};
    const off_t from = offset ? *offset : ::lseek(in, 0, SEEK_CUR);
    if (::fstat(in, &st) == 0 && S_ISREG(st.st_mode) && from >= 0)
        n = std::min<size_t>(n, size_t(std::max<off_t>(0, st.st_size - from)));
    if (n == 0) return 0;
    const ssize_t fit = fitting(out, -1, n);
    return fit < 0 ? -1 : next(out, in, offset, size_t(fit));
}
}
