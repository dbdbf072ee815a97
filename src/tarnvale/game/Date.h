#pragma once

#include <cstdint>
#include <string>

namespace tarnvale {

// A calendar date of which any part may be unknown (-1).
class Date {
  public:
    int32_t getYear() const { return year; }
    int32_t getMonth() const { return month; }
    int32_t getDay() const { return day; }
    // Each throws InvalidArgumentError "invalid year|month|day '<value>'" out of range.
    void setYear(int32_t value);   // 1000..9999
    void setMonth(int32_t value);  // 1..12
    void setDay(int32_t value);    // 1..31
    // "YYYY.MM.DD", unknown parts as "????" and "??".
    std::string toString() const;

  private:
    int32_t year = -1;
    int32_t month = -1;
    int32_t day = -1;
};

}  // namespace tarnvale
