#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "tarnvale/core/Types.h"

namespace tarnvale {

class Board;

// Transposition table: buckets of two entries (lock, info, move), indexed by the low word of
// the hash key of the current position of the board it was given, verified by the high word.
// Probes and stores run on the searching thread; clear, timeStamp and resize only while no
// search uses the table. The counters and the slot count may be read from any thread.
class Table {
  public:
    // Answer of a score probe that found nothing usable.
    static constexpr int32_t MISS = 32001;
    // Bound types of an entry.
    static constexpr int32_t UPPER_BOUND = 1;
    static constexpr int32_t LOWER_BOUND = 2;
    static constexpr int32_t EXACT = 3;

    // An empty table of the given number of slots (see resize).
    explicit Table(int32_t slots);
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // New empty contents. A count of 0 or less becomes 1; a count that is not a power of two
    // throws InvalidArgumentError "number of slots must be a power of 2" and changes nothing.
    // Without memory for the count, it is halved until an allocation succeeds; if not even one
    // slot can be had, std::bad_alloc is thrown and the table is left with one inline slot.
    void resize(int32_t slots);
    // Every entry emptied, counters zeroed; size unchanged.
    void clear();
    // The board whose current position every probe and store refers to from now on. The board
    // must outlive its use by this table.
    void setBoard(const Board& board) { this->board = &board; }
    // Marks entry 0 of every bucket old, so any new store displaces it.
    void timeStamp();

    // ---- probes and stores for the board's current position
    void store(int32_t depth, int32_t score, int32_t type, Move move, int32_t ply);
    // A usable score for the window, or MISS.
    int32_t lookupScore(int32_t depth, int32_t alpha, int32_t beta, int32_t ply);
    // The stored move, or NO_MOVE.
    Move lookupMove();

    // ---- the same for an explicit hash key
    void store(uint64_t key, int32_t depth, int32_t score, int32_t type, Move move, int32_t ply);
    int32_t lookupScore(uint64_t key, int32_t depth, int32_t alpha, int32_t beta, int32_t ply);
    Move lookupMove(uint64_t key);

    // Starts loading the bucket of key into the cache, ahead of a probe.
    void prefetch(uint64_t key) const { __builtin_prefetch(bucket(key)); }

    int32_t getSlots() const { return slots.load(std::memory_order_relaxed); }
    // Size in bytes: 24 per slot.
    int64_t getSize() const { return static_cast<int64_t>(getSlots()) * BYTES_PER_SLOT; }
    // One statistics line: slots, size, fill and hit percentages.
    std::string toString() const;

    int64_t getScoreHits() const { return scHits.load(std::memory_order_relaxed); }
    int64_t getScoreMisses() const { return scMisses.load(std::memory_order_relaxed); }
    int64_t getMoveHits() const { return mvHits.load(std::memory_order_relaxed); }
    int64_t getMoveMisses() const { return mvMisses.load(std::memory_order_relaxed); }
    int64_t getEntries() const { return entries.load(std::memory_order_relaxed); }

  private:
    friend class TableTestAccess;

    static constexpr int64_t WORDS_PER_SLOT = 6;
    static constexpr int64_t BYTES_PER_SLOT = WORDS_PER_SLOT * 4;
    static constexpr uint32_t OLD_BIT = 1u << 23;

    // Only the searching thread writes a counter, so a relaxed load and store suffice.
    static void bump(std::atomic<int64_t>& counter) {
        counter.store(counter.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }
    void resetCounters();
    uint32_t* bucket(uint64_t key) const {
        return contents + WORDS_PER_SLOT * (static_cast<uint32_t>(key) & indexMask);
    }
    // The high word of the key; 0 is the mark of an empty entry, so it is read as 1.
    static uint32_t lockOf(uint64_t key) {
        uint32_t lock = static_cast<uint32_t>(key >> 32);
        return lock | static_cast<uint32_t>(lock == 0);
    }
    static void writeEntry(uint32_t* entry, uint32_t lock, int32_t depth, int32_t score,
                           int32_t type, Move move);

    const Board* board = nullptr;
    std::atomic<int64_t> scHits{0}, scMisses{0}, mvHits{0}, mvMisses{0}, entries{0};
    std::atomic<int32_t> slots{0};
    uint32_t indexMask = 0;
    struct Release {
        std::align_val_t alignment;
        void operator()(uint32_t* p) const { ::operator delete[](p, alignment); }
    };
    static std::unique_ptr<uint32_t[], Release> allocate(uint64_t bytes);

    std::unique_ptr<uint32_t[], Release> storage{nullptr, Release{std::align_val_t{64}}};
    uint32_t* contents = nullptr;  // storage, or inlineSlot after a total allocation failure
    uint32_t inlineSlot[WORDS_PER_SLOT] = {};
    uint64_t allocationLimit = UINT64_MAX;  // bytes; lowered by tests to simulate low memory
};

}  // namespace tarnvale
