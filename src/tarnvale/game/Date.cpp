/*
 * Builds and prints a date whose parts are set one by one. Each setter passes its value through a
 * range check before storing it, so a refused value leaves the old part in place.
 */
#include "tarnvale/game/Date.h"

#include "tarnvale/utils/Errors.h"

namespace tarnvale {

namespace {

int32_t checked(const char* part, int32_t value, int32_t low, int32_t high) {
    if (value < low || value > high)
        throw InvalidArgumentError(std::string("invalid ") + part + " '" + std::to_string(value) +
                                   "'");
    return value;
}

std::string twoDigits(int32_t value) {
    std::string text = value < 10 ? "0" : "";
    return text += std::to_string(value);
}

}  // namespace

void Date::setYear(int32_t value) {
    year = checked("year", value, 1000, 9999);
}

void Date::setMonth(int32_t value) {
    month = checked("month", value, 1, 12);
}

void Date::setDay(int32_t value) {
    // The day is checked alone, not against month or year, so 31 is accepted with month 2.
    day = checked("day", value, 1, 31);
}

std::string Date::toString() const {
    std::string text = year == -1 ? "????" : std::to_string(year);
    text += '.';
    text += month == -1 ? "??" : twoDigits(month);
    text += '.';
    text += day == -1 ? "??" : twoDigits(day);
    return text;
}

}  // namespace tarnvale
