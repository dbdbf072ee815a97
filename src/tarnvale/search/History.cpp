/*
 * Credits a move's entry and, once it reaches the limit, ages the whole table so that older credit
 * fades.
 */
#include "tarnvale/search/History.h"

namespace tarnvale {

void History::apply(Move move, int32_t depth) {
    int32_t& entry = scores[move & 0xFFF];
    entry = static_cast<int32_t>(static_cast<uint32_t>(entry) + (1u << (depth & 31)));
    if (entry >= LIMIT) {
        for (int32_t& s : scores) s = static_cast<int32_t>(static_cast<uint32_t>(s) >> 8);
    }
}

}  // namespace tarnvale
