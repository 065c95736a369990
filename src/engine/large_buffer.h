// Large record and key buffers placed in huge pages where the kernel allows it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace qv::engine {

#ifdef MADV_COLLAPSE
inline constexpr int kMadviseCollapse = MADV_COLLAPSE;
#else
inline constexpr int kMadviseCollapse = 25; // Linux 6.1; older kernels refuse it, which is harmless
#endif

// Reserves room for `count` elements, keeping the contents. Blocks of a megabyte or more go into
// transparent huge pages: faulting a 27 MB table in 4 KiB pages costs several times the read
// itself (far more under virtualisation). glibc serves such a block with a mapping of its own,
// a page at most longer than the request; rounded to whole huge pages, the kernel places that
// mapping on a huge-page boundary. The allocator has already written its header into the first
// page, which keeps the first block in small pages unless collapsed now. All of it is advice:
// where refused, or with another allocator or kernel, only the speed differs.
template <class T> inline void reserveLarge(std::vector<T>& v, size_t count) {
    if (count <= v.capacity()) return;
    constexpr size_t kHugePage = size_t(2) << 20, kAllocatorSlack = 4096;
    size_t bytes = count * sizeof(T);
    if (bytes < kHugePage / 2) return v.reserve(count);
    bytes = (bytes + kAllocatorSlack + kHugePage - 1) / kHugePage * kHugePage - kAllocatorSlack;
    std::vector<T> grown;
    grown.reserve(bytes / sizeof(T));
    const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    const uintptr_t begin = reinterpret_cast<uintptr_t>(grown.data()) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(grown.data()) + bytes + page - 1) & ~(page - 1);
    ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    if (begin % kHugePage == 0) ::madvise(reinterpret_cast<void*>(begin), kHugePage, kMadviseCollapse);
    grown.insert(grown.end(), v.begin(), v.end());
    v.swap(grown);
}

} // namespace qv::engine
