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
    void close();
    bool isOpen() const { return fd_ >= 0; }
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

  private:
    int fd_ = -1;
    bool writable_ = false;
    std::string path_;
};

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
// removes it when commit() was not reached.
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

// Temporaries an AtomicReplacement of `path` left behind when its process was killed.
std::vector<std::string> replacementLeftovers(const std::string& path);

std::string directoryOf(const std::string& path); // with trailing '/', or empty
std::string fileNameOf(const std::string& path);

} // namespace qv::engine
