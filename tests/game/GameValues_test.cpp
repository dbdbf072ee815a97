/*
 * Checks the small values a game record is built from: date, result and player. The tests read
 * default objects for their unknown state, set good values, try values just outside the range, and
 * then read the object again to see that a refusal left the old value in place. Refusals are
 * compared by their exact text through one shared helper.
 */
#include <gtest/gtest.h>

#include <string>

#include "tarnvale/game/Date.h"
#include "tarnvale/game/Player.h"
#include "tarnvale/game/Result.h"
#include "tarnvale/utils/Errors.h"

namespace tarnvale {
namespace {

// Turns a refusal into a string, so one comparison covers both that the call threw and what it
// said. A call that returns normally gives "no error"; an exception of another type passes through
// and fails the test.
template <typename Call>
std::string errorOf(Call&& call) {
    try {
        call();
    } catch (const InvalidArgumentError& e) {
        return e.what();
    }
    return "no error";
}

TEST(DateTest, WritesKnownPartsPaddedAndUnknownOnesAsQuestionMarks) {
    Date date;
    EXPECT_EQ(date.toString(), "????.??.??");
    date.setYear(1970);
    EXPECT_EQ(date.toString(), "1970.??.??");
    date.setMonth(1);
    date.setDay(3);
    EXPECT_EQ(date.toString(), "1970.01.03");
    date.setMonth(12);
    date.setDay(31);
    EXPECT_EQ(date.toString(), "1970.12.31");
}

TEST(DateTest, RefusesPartsOutOfRangeAndKeepsTheOldValue) {
    Date date;
    date.setYear(2024);
    EXPECT_EQ(errorOf([&] { date.setYear(999); }), "invalid year '999'");
    EXPECT_EQ(errorOf([&] { date.setYear(10000); }), "invalid year '10000'");
    EXPECT_EQ(errorOf([&] { date.setMonth(0); }), "invalid month '0'");
    EXPECT_EQ(errorOf([&] { date.setMonth(13); }), "invalid month '13'");
    EXPECT_EQ(errorOf([&] { date.setDay(-1); }), "invalid day '-1'");
    EXPECT_EQ(errorOf([&] { date.setDay(32); }), "invalid day '32'");
    // The accepted 2024 survives 999 and 10000, and the refused months and days leave their parts
    // unknown.
    EXPECT_EQ(date.toString(), "2024.??.??");
}

TEST(ResultTest, CodesTextsAndRefusals) {
    Result result;
    EXPECT_EQ(result.getResult(), 0);
    EXPECT_EQ(result.getReason(), "game in progress");
    const char* texts[] = {"*", "1-0", "0-1", "1/2-1/2"};
    for (int code = 0; code <= 3; ++code) {
        result.setResult(code);
        EXPECT_EQ(result.toString(), texts[code]);
    }
    EXPECT_EQ(errorOf([&] { result.setResult(4); }), "invalid result given");
    EXPECT_EQ(errorOf([&] { result.setResult(-1); }), "invalid result given");
    // 3 is what the last loop pass stored, so neither 4 nor -1 got through.
    EXPECT_EQ(result.getResult(), 3);
}

TEST(PlayerTest, TypeIsUnknownUserOrEngine) {
    Player player;
    EXPECT_EQ(player.toString(), "?");
    EXPECT_EQ(player.getType(), 0);
    player.setName("Ann");
    player.setType(2);
    EXPECT_EQ(player.getName(), "Ann");
    EXPECT_EQ(errorOf([&] { player.setType(3); }), "invalid players type");
    EXPECT_EQ(errorOf([&] { player.setType(-1); }), "invalid players type");
    EXPECT_EQ(player.getType(), 2);
}

}  // namespace
}  // namespace tarnvale
