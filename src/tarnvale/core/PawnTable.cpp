/*
 * Caches one 32-bit score per pawn key in a power-of-two array of atomic words, where a new entry
 * replaces whatever held its slot. Low key bits choose the slot, and the key's high half stored in
 * the word confirms the match, so lookup and store must use the same mask. Relaxed ordering is
 * enough because one word carries the whole entry.
 */
#include "tarnvale/core/PawnTable.h"

#include <new>

#include "tarnvale/utils/Errors.h"
#include "tarnvale/utils/Text.h"

namespace tarnvale {

PawnTable::PawnTable(int32_t slots) {
    resize(slots);
}

void PawnTable::resize(int32_t n) {
    if (n <= 0) n = 1;
    // Clearing the lowest set bit leaves zero only for a power of two: 64 & 63 is 0, but 96 & 95
    // is 64.
    if ((n & (n - 1)) != 0) throw InvalidArgumentError("number of slots must be a power of 2");
    // Leave the old array before freeing it, so contents never dangles.
    contents = &spare;
    owned.reset();
    spare.store(0, std::memory_order_relaxed);
    std::atomic<uint64_t>* fresh = nullptr;
    for (;;) {
        // value-initialised: every slot starts empty
        fresh = new (std::nothrow) std::atomic<uint64_t>[static_cast<size_t>(n)]();
        if (fresh != nullptr || n == 1) break;
        n /= 2;
    }
    if (fresh != nullptr) {
        owned.reset(fresh);
        contents = fresh;
    }
    slots = n;
    indexMask = n - 1;
    hits.store(0, std::memory_order_relaxed);
    misses.store(0, std::memory_order_relaxed);
    entries.store(0, std::memory_order_relaxed);
}

int32_t PawnTable::lookup(uint64_t pawnKey) {
    const uint32_t i = static_cast<uint32_t>(pawnKey) & static_cast<uint32_t>(indexMask);
    const uint64_t word = contents[i].load(std::memory_order_relaxed);
    if ((word >> 32) == (pawnKey >> 32)) {
        hits.fetch_add(1, std::memory_order_relaxed);
        return static_cast<int32_t>(static_cast<uint32_t>(word));
    }
    misses.fetch_add(1, std::memory_order_relaxed);
    return NOT_FOUND;
}

void PawnTable::store(uint64_t pawnKey, int32_t score) {
    const uint32_t i = static_cast<uint32_t>(pawnKey) & static_cast<uint32_t>(indexMask);
    // The exchange returns the old word in the same atomic step, so two threads filling one empty
    // slot count it once.
    const uint64_t old = contents[i].exchange(pack(pawnKey, score), std::memory_order_relaxed);
    if ((old >> 32) == 0) entries.fetch_add(1, std::memory_order_relaxed);
}

std::string PawnTable::toString() const {
    const int64_t h = getHits();
    const int64_t total = h + getMisses();
    const int64_t fill = static_cast<int64_t>(getEntries()) * 100 / slots;
    const int64_t hitRate = total == 0 ? 0 : h * 100 / total;
    return "PawnTable " + Text::toSuffix(slots, 1024, 10) + " (" +
           Text::toSuffix(8 * static_cast<int64_t>(slots), 1024, 10) + "B) fill." +
           std::to_string(fill) + "% hits." + std::to_string(hitRate) + "% ";
}

}  // namespace tarnvale
