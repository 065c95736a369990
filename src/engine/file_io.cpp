#include "engine/file_io.h"

#include "engine/field.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace qv::engine {

namespace {
[[noreturn]] void fail(const std::string& path, const char* what) {
    throw EngineError(path + ": " + what + ": " + std::strerror(errno));
}

// The locks sit on bytes far past any table's data (xBase programs lock beyond the end the same
// way), so they never stand in the way of a read.
constexpr off_t kOpenLockByte = off_t(1) << 60;
constexpr off_t kWriteLockByte = kOpenLockByte + 1;

long injectedCountdown = 0;
int injectedError = 0;

// True (with errno set) when this write is the one a test asked to fail.
bool injectedFailure() {
    if (injectedCountdown <= 0 || --injectedCountdown > 0) return false;
    errno = injectedError;
    return true;
}

bool setLock(int fd, short type, off_t at) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = at;
    fl.l_len = 1;
    for (;;) {
        if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return true;
        if (errno != EINTR) return false;
    }
}

// File systems without locks: go on unlocked rather than refuse the table.
bool locksUnsupported() {
    return errno == ENOLCK || errno == EINVAL || errno == EOPNOTSUPP;
}
} // namespace

void injectWriteFailure(long n, int error) {
    injectedCountdown = n;
    injectedError = error;
}

bool writeFailurePending() {
    return injectedCountdown > 0;
}

PosixFile::~PosixFile() {
    close();
}

void PosixFile::open(const std::string& path, bool writable) {
    close();
    int fd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) fail(path, "cannot open");
    struct stat st {};
    if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw EngineError(path + ": not a regular file");
    }
    fd_ = fd;
    writable_ = writable;
    path_ = path;
}

void PosixFile::adopt(int fd, const std::string& path, bool writable) {
    close();
    fd_ = fd;
    writable_ = writable;
    path_ = path;
}

void PosixFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

uint64_t PosixFile::size() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) fail(path_, "cannot read size");
    return static_cast<uint64_t>(st.st_size);
}

size_t PosixFile::readSome(uint64_t offset, void* buffer, size_t length) const {
    size_t done = 0;
    auto* p = static_cast<char*>(buffer);
    while (done < length) {
        ssize_t n = ::pread(fd_, p + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(path_, "read error");
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

void PosixFile::readAt(uint64_t offset, void* buffer, size_t length) const {
    if (readSome(offset, buffer, length) != length) throw EngineError(path_ + ": unexpected end of file");
}

void PosixFile::writeAt(uint64_t offset, const void* buffer, size_t length) {
    size_t done = 0;
    auto* p = static_cast<const char*>(buffer);
    if (injectedFailure()) {
        const int error = errno;
        if (length / 2) (void)::pwrite(fd_, p, length / 2, static_cast<off_t>(offset));
        errno = error;
        fail(path_, "write error");
    }
    while (done < length) {
        ssize_t n = ::pwrite(fd_, p + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(path_, "write error");
        }
        done += static_cast<size_t>(n);
    }
}

void PosixFile::sync() {
    if (injectedFailure() || (::fdatasync(fd_) != 0 && errno != EINVAL)) fail(path_, "cannot flush");
}

void PosixFile::truncate(uint64_t length) {
    if (injectedFailure() || ::ftruncate(fd_, static_cast<off_t>(length)) != 0)
        fail(path_, "cannot set size");
}

bool PosixFile::lock(bool exclusive) {
    if (setLock(fd_, exclusive ? F_WRLCK : F_RDLCK, kOpenLockByte)) return true;
    if (errno == EACCES || errno == EAGAIN) return false;
    return locksUnsupported();
}

void PosixFile::lockWrites() {
    // Another writer's turn is one record or one batch; a holder that never lets go (a second
    // open of the same file in this process, a hung program) gets a message, not a hang.
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    auto pause = std::chrono::milliseconds(1);
    while (!setLock(fd_, F_WRLCK, kWriteLockByte)) {
        if (locksUnsupported()) return;
        if (errno != EACCES && errno != EAGAIN) fail(path_, "cannot lock for writing");
        if (Clock::now() > deadline)
            throw EngineError(path_ + ": another program is writing the table; try again later");
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

bool PosixFile::lockReads() {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    auto pause = std::chrono::milliseconds(1);
    while (!setLock(fd_, F_RDLCK, kWriteLockByte)) {
        if (errno != EACCES && errno != EAGAIN) return false;
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
    return true;
}

void PosixFile::unlockWrites() {
    setLock(fd_, F_UNLCK, kWriteLockByte);
}

// ------------------------------------------------------------------ mappings and SIGBUS

namespace {

// The mappings the SIGBUS handler looks after. Slots are claimed and released by the thread that
// maps; the handler only reads them, so every field is an atomic it can load safely.
struct GuardedRange {
    std::atomic<uintptr_t> begin{0}, end{0};
    std::atomic<bool> shortened{false};
};
constexpr int kGuardedRanges = 256;
GuardedRange guarded[kGuardedRanges];
std::atomic<bool> guardedInUse[kGuardedRanges];
struct sigaction previousBusAction;
uintptr_t handlerPageSize = 4096; // sysconf is not for signal handlers

void onBusError(int signal, siginfo_t* info, void* context) {
    const auto at = reinterpret_cast<uintptr_t>(info->si_addr);
    for (auto& g : guarded) {
        const uintptr_t begin = g.begin.load(std::memory_order_acquire);
        if (begin == 0 || at < begin || at >= g.end.load(std::memory_order_acquire)) continue;
        // The page is gone from the file: zeros stand in for it, and the reader is told.
        const uintptr_t page = at & ~(handlerPageSize - 1);
        if (::mmap(reinterpret_cast<void*>(page), handlerPageSize, PROT_READ,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED)
            break;
        g.shortened.store(true, std::memory_order_release);
        return;
    }
    // Not one of ours: whatever would have happened without us.
    if (previousBusAction.sa_flags & SA_SIGINFO) {
        if (previousBusAction.sa_sigaction) return previousBusAction.sa_sigaction(signal, info, context);
    } else if (previousBusAction.sa_handler != SIG_DFL && previousBusAction.sa_handler != SIG_IGN &&
               previousBusAction.sa_handler != nullptr) {
        return previousBusAction.sa_handler(signal);
    }
    // The default action, as without us: a faulting read would run again and meet it; a SIGBUS
    // sent by another process would not, so it is raised anew.
    ::signal(SIGBUS, SIG_DFL);
    ::raise(SIGBUS);
}

void installBusHandler() {
    static const bool installed = [] {
        handlerPageSize = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
        struct sigaction action {};
        action.sa_sigaction = onBusError;
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        return ::sigaction(SIGBUS, &action, &previousBusAction) == 0;
    }();
    (void)installed;
}

int claimGuardedRange(const void* base, size_t length) {
    installBusHandler();
    for (int i = 0; i < kGuardedRanges; ++i) {
        bool expected = false;
        if (!guardedInUse[i].compare_exchange_strong(expected, true)) continue;
        GuardedRange& g = guarded[i];
        g.shortened.store(false, std::memory_order_relaxed);
        g.end.store(reinterpret_cast<uintptr_t>(base) + length, std::memory_order_release);
        g.begin.store(reinterpret_cast<uintptr_t>(base), std::memory_order_release);
        return i;
    }
    return -1; // unguarded: a shortened file then ends the process as it would without us
}

void releaseGuardedRange(int slot) {
    if (slot < 0) return;
    guarded[slot].begin.store(0, std::memory_order_release);
    guarded[slot].end.store(0, std::memory_order_release);
    guardedInUse[slot].store(false, std::memory_order_release);
}

} // namespace

void FileMapping::cover(const PosixFile& file, uint64_t bytes) {
    if (base_ && bytes <= length_) return;
    reset();
    if (bytes == 0) return;
    // Room to grow: appends by this or another writer show through the same mapping.
    const uint64_t page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
    uint64_t length = bytes + std::max<uint64_t>(bytes / 2, uint64_t(64) << 20);
    length = (length + page - 1) / page * page;
    void* p = ::mmap(nullptr, static_cast<size_t>(length), PROT_READ, MAP_SHARED, file.descriptor(), 0);
    if (p == MAP_FAILED) fail(file.path(), "cannot map");
    base_ = static_cast<const uint8_t*>(p);
    length_ = static_cast<size_t>(length);
    slot_ = claimGuardedRange(base_, length_);
}

void FileMapping::reset() {
    releaseGuardedRange(slot_);
    slot_ = -1;
    if (base_) ::munmap(const_cast<uint8_t*>(base_), length_);
    base_ = nullptr;
    length_ = 0;
}

bool FileMapping::shortened() const {
    return slot_ >= 0 && guarded[slot_].shortened.load(std::memory_order_acquire);
}

FileVersion versionOf(const PosixFile& file) {
    struct stat st {};
    if (::fstat(file.descriptor(), &st) != 0) fail(file.path(), "cannot read size");
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
            static_cast<uint64_t>(st.st_size), static_cast<int64_t>(st.st_mtim.tv_sec),
            static_cast<int64_t>(st.st_mtim.tv_nsec)};
}

bool markVersion(PosixFile& file, FileVersion& version) {
    const FileVersion now = versionOf(file);
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(now.seconds);
    times[1].tv_nsec = static_cast<long>(now.nanoseconds) + 1;
    if (times[1].tv_nsec >= 1000000000L) {
        ++times[1].tv_sec;
        times[1].tv_nsec = 0;
    }
    if (::futimens(file.descriptor(), times) != 0) return false;
    version = versionOf(file);
    return version.seconds == times[1].tv_sec && version.nanoseconds == times[1].tv_nsec;
}

bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool removeFile(const std::string& path) {
    return ::unlink(path.c_str()) == 0;
}

std::string directoryOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string fileNameOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

namespace {
constexpr const char* kReplacementSuffix = ".XXXXXX"; // mkstemp's pattern
}

namespace {
bool sameFile(int fd, const std::string& path) {
    struct stat a {
    }, b{};
    return ::fstat(fd, &a) == 0 && ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}
} // namespace

AtomicReplacement::AtomicReplacement(const std::string& path) : target_(path) {
    const std::string pattern = directoryOf(path) + "." + fileNameOf(path) + kReplacementSuffix;
    for (int attempt = 0;; ++attempt) {
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        int fd = ::mkstemp(buf.data());
        if (fd < 0) fail(path, "cannot create a temporary file beside");
        // Another open may take the new file for a leftover between its creation and the lock, and
        // remove it: then it is no longer under its name, and another name is tried.
        if (setLock(fd, F_WRLCK, kOpenLockByte) || locksUnsupported()) {
            if (sameFile(fd, buf.data())) {
                ::fcntl(fd, F_SETFD, FD_CLOEXEC);
                temp_ = buf.data();
                // Errors name the file being replaced: the temporary's name means nothing to the user.
                file_.adopt(fd, path, true);
                break;
            }
        }
        ::close(fd);
        if (attempt == 20) throw EngineError(path + ": cannot create a temporary file beside it");
    }
    // Keep the permissions of the file we replace.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0)
        ::chmod(temp_.c_str(), st.st_mode & 07777);
    else
        ::chmod(
            temp_.c_str(), 0644 & ~[] {
                mode_t m = ::umask(0);
                ::umask(m);
                return m;
            }());
}

AtomicReplacement::~AtomicReplacement() {
    file_.close();
    if (!committed_) ::unlink(temp_.c_str());
}

void AtomicReplacement::flush() {
    // Flush before the rename: otherwise a crash may leave the name pointing at empty data.
    if (!file_.isOpen()) return;
    file_.sync();
    file_.close();
}

void AtomicReplacement::commit() {
    flush();
    if (injectedFailure() || ::rename(temp_.c_str(), target_.c_str()) != 0) fail(target_, "cannot replace");
    committed_ = true;
}

void replaceFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
    AtomicReplacement r(path);
    r.file().writeAt(0, bytes.data(), bytes.size());
    r.commit();
}

std::vector<std::string> replacementLeftovers(const std::string& path) {
    std::vector<std::string> found;
    const std::string dir = directoryOf(path);
    const std::string prefix = "." + fileNameOf(path) + ".";
    const size_t length = prefix.size() + std::strlen(kReplacementSuffix) - 1;
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return found;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        // mkstemp fills the Xs with letters and digits only.
        if (name.size() == length && name.compare(0, prefix.size(), prefix) == 0 &&
            std::all_of(name.begin() + long(prefix.size()), name.end(),
                        [](unsigned char c) { return std::isalnum(c) != 0; }))
            found.push_back(dir + name);
    }
    ::closedir(d);
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<RemovedFile> removeStaleReplacements(const std::string& path) {
    std::vector<RemovedFile> removed;
    for (const std::string& temp : replacementLeftovers(path)) {
        const int fd = ::open(temp.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat st {};
        // The lock proves that no writer holds it; while we hold it, none can start on it.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && setLock(fd, F_WRLCK, kOpenLockByte) &&
            sameFile(fd, temp) && ::unlink(temp.c_str()) == 0)
            removed.push_back({fileNameOf(temp), static_cast<uint64_t>(st.st_size)});
        ::close(fd);
    }
    return removed;
}

} // namespace qv::engine
