#pragma once

#include <stdexcept>
#include <string>

namespace tarnvale {

// Bad input: a text, number or argument that cannot be accepted.
class InvalidArgumentError : public std::invalid_argument {
  public:
    explicit InvalidArgumentError(const std::string& message) : std::invalid_argument(message) {}
};

// Misuse of an object in its current state (the clocks).
class IllegalStateError : public std::logic_error {
  public:
    explicit IllegalStateError(const std::string& message) : std::logic_error(message) {}
};

}  // namespace tarnvale
