#include "tarnvale/core/Board.h"

#include <bit>
#include <string>
#include <utility>

#include "tarnvale/core/Bitboards.h"
#include "tarnvale/core/Files.h"
#include "tarnvale/core/Moves.h"
#include "tarnvale/core/PawnTable.h"
#include "tarnvale/core/Pieces.h"
#include "tarnvale/core/Position.h"
#include "tarnvale/core/Ranks.h"
#include "tarnvale/core/Squares.h"
#include "tarnvale/core/ZobristKeys.h"
#include "tarnvale/utils/Errors.h"
#include "tarnvale/utils/Text.h"

namespace tarnvale {

// ===== construction, copy and set-up

// ===== making and taking back moves

// ===== attacks, pins and check tests

// ===== static exchange evaluation

// ===== move generation

// ===== evaluation

// ===== draw rules and material queries

// ===== drawing and move record

}  // namespace tarnvale
