/*
 * Keeps two different killers per ply by shifting the former primary down; a repeated primary or
 * an out-of-range ply changes nothing.
 */
#include "tarnvale/search/Killers.h"

namespace tarnvale {

void Killers::apply(Move move, int32_t ply) {
    if (!inRange(ply)) return;
    if (killer1[ply] == NO_MOVE) {
        killer1[ply] = move;
    } else if (killer1[ply] != move) {
        killer2[ply] = killer1[ply];
        killer1[ply] = move;
    }
}

void Killers::clear() {
    killer1.fill(NO_MOVE);
    killer2.fill(NO_MOVE);
}

}  // namespace tarnvale
