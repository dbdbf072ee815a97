#pragma once

#include <cstdint>
#include <string>

namespace tarnvale {

// One side's player of a game: a name and a type (0 unknown, 1 human user, 2 engine).
class Player {
  public:
    std::string toString() const { return name; }
    const std::string& getName() const { return name; }
    void setName(std::string value) { name = std::move(value); }
    int32_t getType() const { return type; }
    // Throws InvalidArgumentError "invalid players type" for anything but 0, 1 or 2.
    void setType(int32_t value);

  private:
    std::string name = "?";
    int32_t type = 0;
};

}  // namespace tarnvale
