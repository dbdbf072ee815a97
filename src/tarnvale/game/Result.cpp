/*
 * Guards the result code and turns it into its PGN token. The range check relies on the codes
 * running without gaps from IN_PROGRESS to DRAW.
 */
#include "tarnvale/game/Result.h"

#include "tarnvale/utils/Errors.h"

namespace tarnvale {

void Result::setResult(int32_t value) {
    if (value < IN_PROGRESS || value > DRAW) throw InvalidArgumentError("invalid result given");
    result = value;
}

std::string Result::toString() const {
    switch (result) {
        case WHITE_WINS:
            return "1-0";
        case BLACK_WINS:
            return "0-1";
        case DRAW:
            return "1/2-1/2";
        // Just IN_PROGRESS arrives here.
        default:
            return "*";
    }
}

}  // namespace tarnvale
