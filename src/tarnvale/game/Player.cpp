/*
 * Checks a player's type before storing it, so a refused value leaves the old one.
 */
#include "tarnvale/game/Player.h"

#include "tarnvale/utils/Errors.h"

namespace tarnvale {

void Player::setType(int32_t value) {
    if (value < 0 || value > 2) throw InvalidArgumentError("invalid players type");
    type = value;
}

}  // namespace tarnvale
