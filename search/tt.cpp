// The bound table and the move table. Entry layouts are drawn in tt.h; both tables are
// direct-mapped with unconditional replacement, so a probe is one read and a store one write.
#include "search/tt.h"

#include <cstring>
#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace mirefold {

// Aligned to the 2 MiB of a huge page: one probe then costs one cache miss and no TLB miss.
// Windows' object files align to at most 8 KiB, and its programs get no huge pages anyway.
#if defined(_WIN32)
constexpr std::size_t TABLE_ALIGNMENT = std::size_t(1) << 12;
#else
constexpr std::size_t TABLE_ALIGNMENT = std::size_t(1) << 21;
#endif

alignas(TABLE_ALIGNMENT) std::uint64_t hashDB[HASHDB_SIZE];
alignas(TABLE_ALIGNMENT) std::uint64_t hashDP[HASHDP_SIZE];

namespace {
void adviseHugePages() {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    static bool done = false;
    if (done) return;
    done = true;
    // Only a hint: without transparent huge pages the tables work the same, just slower.
    madvise(hashDB, sizeof hashDB, MADV_HUGEPAGE);
    madvise(hashDP, sizeof hashDP, MADV_HUGEPAGE);
#endif
}
}  // namespace

void clearHashTables() {
    adviseHugePages();
    std::memset(hashDB, 0, sizeof hashDB);
    std::memset(hashDP, 0, sizeof hashDP);
}

}  // namespace mirefold
