#include "tarnvale/core/Board.h"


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
