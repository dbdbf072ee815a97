/*
 * Keeps search results in a flat array of 32-bit words and hands them back as scores or moves. A
 * store packs score, bound type and depth into one word and picks which of a bucket's two entries
 * to overwrite. The lookups try both entries for a matching lock, and lookupScore unpacks that
 * same word, so it must agree with writeEntry on the layout. The constructor runs resize first,
 * because contents and indexMask must be set before a bucket is touched.
 */
#include "tarnvale/search/Table.h"

#include <algorithm>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "tarnvale/core/Board.h"
#include "tarnvale/utils/Errors.h"
#include "tarnvale/utils/Text.h"

namespace tarnvale {

namespace {

constexpr int32_t MATE_BAND = 31000;
constexpr uint64_t HUGE_PAGE = 2u << 20;

int32_t percent(int64_t part, int64_t whole) {
    return whole == 0 ? 0 : static_cast<int32_t>(part * 100 / whole);
}

}  // namespace

Table::Table(int32_t slots) {
    resize(slots);
}

// Zeroed words, or null without memory. Large tables are aligned to huge pages and, on Linux,
// asked to be backed by them: probes land anywhere in the table, and fewer, larger pages
// spare most address-translation misses.
std::unique_ptr<uint32_t[], Table::Release> Table::allocate(uint64_t bytes) {
    const std::align_val_t alignment{bytes >= HUGE_PAGE ? HUGE_PAGE : 64};
    auto* words = static_cast<uint32_t*>(::operator new[](bytes, alignment, std::nothrow));
    // The deleter carries the alignment, since aligned memory must be freed with the alignment it
    // was requested with.
    std::unique_ptr<uint32_t[], Release> memory(words, Release{alignment});
    if (!words) return memory;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // The length is rounded down to whole huge pages: 5 MiB gives 4 MiB. A refusal is ignored, as
    // the memory works without the advice.
    if (bytes >= HUGE_PAGE) madvise(words, bytes & ~(HUGE_PAGE - 1), MADV_HUGEPAGE);
#endif
    std::fill(words, words + bytes / 4, 0u);
    return memory;
}

void Table::resetCounters() {
    for (auto* c : {&scHits, &scMisses, &mvHits, &mvMisses, &entries}) {
        c->store(0, std::memory_order_relaxed);
    }
}

void Table::resize(int32_t newSlots) {
    if (newSlots <= 0) newSlots = 1;
    // Tested before anything is released, so a refused count leaves the table as it was. indexMask
    // needs a power of two: 12 & 11 is 8 and throws, 16 & 15 is 0 and passes.
    if ((newSlots & (newSlots - 1)) != 0) {
        throw InvalidArgumentError("number of slots must be a power of 2");
    }
    // Release first, so the old contents' memory is available to the new ones.
    storage.reset();
    contents = nullptr;
    int64_t count = newSlots;
    for (;;) {
        uint64_t bytes = static_cast<uint64_t>(count) * BYTES_PER_SLOT;
        if (bytes <= allocationLimit) {
            storage = allocate(bytes);
            if (storage) break;
        }
        if (count == 1) {
            // Not even one slot: stay usable with the inline bucket and report the failure.
            std::fill(std::begin(inlineSlot), std::end(inlineSlot), 0u);
            contents = inlineSlot;
            slots.store(1, std::memory_order_relaxed);
            indexMask = 0;
            resetCounters();
            throw std::bad_alloc();
        }
        count /= 2;
    }
    contents = storage.get();
    slots.store(static_cast<int32_t>(count), std::memory_order_relaxed);
    indexMask = static_cast<uint32_t>(count - 1);
    resetCounters();
}

void Table::clear() {
    std::fill(contents, contents + WORDS_PER_SLOT * getSlots(), 0u);
    resetCounters();
}

void Table::timeStamp() {
    const int64_t n = getSlots();
    // Empty buckets are marked too, without effect, because store tests the lock first.
    for (int64_t i = 0; i < n; i++) contents[WORDS_PER_SLOT * i + 1] |= OLD_BIT;
}

void Table::writeEntry(uint32_t* entry, uint32_t lock, int32_t depth, int32_t score, int32_t type,
                       Move move) {
    entry[0] = lock;
    // Bits 0 to 1 hold the type, 2 to 17 the signed score, 24 to 31 the signed depth. Score -5
    // with type 3 gives 0x3FFEF in the low bits. OLD_BIT stays clear, so a fresh entry is not old.
    entry[1] =
        (((static_cast<uint32_t>(score) << 2) | static_cast<uint32_t>(type & 3)) & 0x3FFFFu) |
        (static_cast<uint32_t>(depth) << 24);
    entry[2] = static_cast<uint32_t>(move);
}

void Table::store(uint64_t key, int32_t depth, int32_t score, int32_t type, Move move,
                  int32_t ply) {
    uint32_t* b = bucket(key);
    const uint32_t lock = lockOf(key);
    // Mate scores count from the stored position, not from the root.
    if (score > MATE_BAND) score += ply;
    if (score < -MATE_BAND) score -= ply;
    // The depth field holds 8 bits: deeper results are kept as 127 plies, still no more than
    // was searched.
    depth = std::clamp(depth, -128, 127);
    // Only filling an empty first entry is counted, so the counter means used buckets, not stored
    // results.
    if (b[0] == 0) {
        bump(entries);
        writeEntry(b, lock, depth, score, type, move);
        return;
    }
    const int32_t depth0 = static_cast<int32_t>(b[1]) >> 24;
    // A shallower result goes to the second entry and spares the deeper one. With depth0 at 8, a
    // store of depth 6 goes there, while depth 8, or any depth once the first entry is old, moves
    // the first entry down.
    if (depth < depth0 && (b[1] & OLD_BIT) == 0) {
        writeEntry(b + 3, lock, depth, score, type, move);
        return;
    }
    b[3] = b[0];
    b[4] = b[1];
    b[5] = b[2];
    writeEntry(b, lock, depth, score, type, move);
}

int32_t Table::lookupScore(uint64_t key, int32_t depth, int32_t alpha, int32_t beta, int32_t ply) {
    const uint32_t* e = bucket(key);
    const uint32_t lock = lockOf(key);
    if (e[0] != lock) {
        e += 3;
        if (e[0] != lock) {
            bump(scMisses);
            return MISS;
        }
    }
    const uint32_t info = e[1];
    if (depth > (static_cast<int32_t>(info) >> 24)) {
        bump(scMisses);
        return MISS;
    }
    // The left shift drops depth and OLD_BIT; the arithmetic right shift drops the type and
    // restores the sign, so 0x3FFEF becomes -5 again.
    int32_t score = static_cast<int32_t>(info << 14) >> 16;
    // Undoes the shift made by store for the probing node's ply: 31990 stored at ply 4 is kept as
    // 31994 and read at ply 6 as 31988.
    if (score > MATE_BAND) score -= ply;
    if (score < -MATE_BAND) score += ply;
    bool usable;
    switch (info & 3) {
        case UPPER_BOUND:
            usable = alpha >= score;
            break;
        case LOWER_BOUND:
            usable = beta <= score;
            break;
        case EXACT:
            usable = true;
            break;
        default:
            usable = false;
            break;
    }
    if (!usable) {
        bump(scMisses);
        return MISS;
    }
    bump(scHits);
    return score;
}

Move Table::lookupMove(uint64_t key) {
    const uint32_t* e = bucket(key);
    const uint32_t lock = lockOf(key);
    if (e[0] != lock) {
        e += 3;
        if (e[0] != lock) {
            bump(mvMisses);
            return NO_MOVE;
        }
    }
    const Move move = static_cast<Move>(e[2]);
    // 0 is never a move: an entry stored without one may hold it.
    if (move == NO_MOVE || move == NULL_MOVE) {
        bump(mvMisses);
        return NO_MOVE;
    }
    bump(mvHits);
    return move;
}

// Needs an earlier setBoard, as board starts out null; the same holds for the two lookups below.
void Table::store(int32_t depth, int32_t score, int32_t type, Move move, int32_t ply) {
    store(board->getKey(), depth, score, type, move, ply);
}

int32_t Table::lookupScore(int32_t depth, int32_t alpha, int32_t beta, int32_t ply) {
    return lookupScore(board->getKey(), depth, alpha, beta, ply);
}

Move Table::lookupMove() {
    return lookupMove(board->getKey());
}

std::string Table::toString() const {
    const int64_t n = getSlots();
    const int64_t sh = getScoreHits(), sm = getScoreMisses();
    const int64_t mh = getMoveHits(), mm = getMoveMisses();
    return "Table " + Text::toSuffix(n, 1024, 10) + " (" +
           Text::toSuffix(n * BYTES_PER_SLOT, 1024, 10) + "B) fill." +
           std::to_string(percent(getEntries(), n)) + "% scHits." +
           std::to_string(percent(sh, sh + sm)) + "% mvHits." +
           std::to_string(percent(mh, mh + mm)) + "%";
}

}  // namespace tarnvale
