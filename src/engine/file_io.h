// Thin POSIX file access for the engine: whole reads and writes, advisory locks, atomic replace.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv::engine {

class PosixFile {
  public:
    PosixFile() = default;
    ~PosixFile();
    PosixFile(const PosixFile&) = delete;
    PosixFile& operator=(const PosixFile&) = delete;

    // Throws EngineError naming the file and the system's reason.
    void open(const std::string& path, bool writable);
    // Takes over a descriptor opened elsewhere (closed with this object).
    void adopt(int fd, const std::string& path, bool writable);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    int descriptor() const { return fd_; }
    bool writable() const { return writable_; }
    const std::string& path() const { return path_; }

    uint64_t size() const;
    void readAt(uint64_t offset, void* buffer, size_t length) const; // throws on short read
    size_t readSome(uint64_t offset, void* buffer, size_t length) const;
    void writeAt(uint64_t offset, const void* buffer, size_t length);
    void truncate(uint64_t length);
    void sync();

    // Open-file-description locks, so two opens conflict within one process as well as across
    // processes. Returns false when another open holds a conflicting lock.
    bool lock(bool exclusive);
    // The writers' lock: held while a writer changes the record count, the header or the index
    // file, so that two writers take turns. Waits for the other writer; lockWrites throws when the
    // wait grows long or the system refuses the lock.
    void lockWrites();
    void unlockWrites();
    // The readers' side of the same lock: held while reading the header, the record count and the
    // index file, so that they come from one state, never from the middle of a writer's change.
    // False when a writer held on for long (or the system has no locks): then read unlocked.
    bool lockReads();
    void unlockReads() { unlockWrites(); }

  private:
    int fd_ = -1;
    bool writable_ = false;
    std::string path_;
};

// A read-only shared mapping of a file from its start: pages are read when first touched, and
// writes made through the file show in it at once. It reserves room beyond the file so that a
// growing file seldom needs a new mapping; pointers into it stay valid until cover() remaps.
//
// Another program may shorten the file while it is mapped (ordinary tools take no xBase locks):
// reading a page past the new end raises SIGBUS. A handler catches it for every mapping made here,
// puts a page of zero bytes in the missing page's place so that the read goes on, and notes the
// mapping as shortened; readers ask shortened() before they trust what they read.
class FileMapping {
  public:
    FileMapping() = default;
    ~FileMapping() { reset(); }
    FileMapping(const FileMapping&) = delete;
    FileMapping& operator=(const FileMapping&) = delete;

    // Makes [0, bytes) of `file` readable through data(). Throws EngineError when refused.
    void cover(const PosixFile& file, uint64_t bytes);
    void reset();
    const uint8_t* data() const { return base_; }
    // Whether a page was missing when read since cover(): what was read there is zeros.
    bool shortened() const;

  private:
    const uint8_t* base_ = nullptr;
    size_t length_ = 0;
    int slot_ = -1; // in the signal handler's list of mappings
};

// Which state of a file an index file describes: identity, size and modification time.
struct FileVersion {
    uint64_t device = 0, inode = 0, size = 0;
    int64_t seconds = 0, nanoseconds = 0;
    bool operator==(const FileVersion&) const = default;
};
FileVersion versionOf(const PosixFile& file);
// Gives the file a modification time that no later write can produce (one nanosecond past the
// one it has: a write stamps the clock's coarse time, which never lands there), so that any
// write after this call, by any program, changes the version. False where the file system
// cannot hold such a time (coarse timestamps) or refuses to set it: then nothing proves that the
// file stayed as it was, and no index file should be trusted on its version.
bool markVersion(PosixFile& file, FileVersion& version);
// For tests of the failure paths: the `n`-th write, flush, size change or rename from now on
// (1 is the next) fails with `error` after writing half of its bytes, as a full disk does; 0
// disarms. One failure per arming.
void injectWriteFailure(long n, int error);
bool writeFailurePending(); // armed and not yet fired

bool fileExists(const std::string& path);
bool removeFile(const std::string& path);

// Writes `bytes` to a temporary file beside `path`, flushes it and renames it over `path`, so a
// crash leaves either the old file or the new one under the name, never half of one.
void replaceFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes);

// A temporary file in the directory of `path`; commit() renames it over `path`, the destructor
// removes it when commit() was not reached. It holds a lock on itself for its whole life, so that a
// temporary left by a killed process can be told from one being written.
class AtomicReplacement {
  public:
    explicit AtomicReplacement(const std::string& path);
    ~AtomicReplacement();
    PosixFile& file() { return file_; }
    // Flushes and closes the temporary file; commit() does it when not done before.
    void flush();
    void commit();

  private:
    std::string target_;
    std::string temp_;
    PosixFile file_;
    bool committed_ = false;
};

// Temporaries of AtomicReplacements of `path`, by name; those of live writers included.
std::vector<std::string> replacementLeftovers(const std::string& path);
// Removes the temporaries of `path` that no live writer holds (their process was killed), and
// says which they were.
struct RemovedFile {
    std::string name; // without its directory
    uint64_t bytes;
};
std::vector<RemovedFile> removeStaleReplacements(const std::string& path);

std::string directoryOf(const std::string& path); // with trailing '/', or empty
std::string fileNameOf(const std::string& path);

} // namespace qv::engine
