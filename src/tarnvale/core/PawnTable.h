#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace tarnvale {

// Hash table of pawn-structure scores (White's view) by pawn key. One word per slot holds the
// lock (high 32 bits of the key, 0 for an empty slot) in its high half and the score in its
// low half, so that a reader never pairs one entry's lock with another entry's score. Lookups
// and stores may run on several threads at once; resize only while nobody probes.
class PawnTable {
  public:
    // Result of a probe that found nothing.
    static constexpr int32_t NOT_FOUND = 32001;

    explicit PawnTable(int32_t slots);
    PawnTable(const PawnTable&) = delete;
    PawnTable& operator=(const PawnTable&) = delete;

    // Replaces the contents by an empty table of the given number of slots (at or below 0
    // means 1). Throws InvalidArgumentError "number of slots must be a power of 2" and keeps
    // the table as it was when the count is not a power of two. Halves the count while memory
    // runs out; when even one slot cannot be allocated the table keeps one built-in slot.
    void resize(int32_t slots);

    int32_t lookup(uint64_t pawnKey);
    void store(uint64_t pawnKey, int32_t score);

    std::string toString() const;
    int32_t getSlots() const { return slots; }
    int64_t getHits() const { return hits.load(std::memory_order_relaxed); }
    int64_t getMisses() const { return misses.load(std::memory_order_relaxed); }
    int32_t getEntries() const { return entries.load(std::memory_order_relaxed); }

  private:
    static constexpr uint64_t pack(uint64_t pawnKey, int32_t score) {
        return (pawnKey & 0xFFFFFFFF00000000ULL) | static_cast<uint32_t>(score);
    }

    std::unique_ptr<std::atomic<uint64_t>[]> owned;
    std::atomic<uint64_t> spare{0};  // the one slot used when nothing can be allocated
    std::atomic<uint64_t>* contents = &spare;
    int32_t slots = 1;
    int32_t indexMask = 0;
    std::atomic<int64_t> hits{0};
    std::atomic<int64_t> misses{0};
    std::atomic<int32_t> entries{0};
};

}  // namespace tarnvale
