#include "core/datetime.h"

#include <gtest/gtest.h>

#include <exception>
#include <limits>
#include <new>

#include "core/error.h"

namespace velmora {
namespace {

TEST(DecodeTime, Table) {
  struct Case {
    TDateTime value;
    TTimeFields expected;
  };
  const Case cases[] = {
      {0.0, {0, 0, 0, 0}},
      {0.5, {12, 0, 0, 0}},
      {-0.004, {0, 5, 45, 600}},  // negative: from the absolute value
      {45000.75, {18, 0, 0, 0}},  // whole days dropped
      {EncodeTime(23, 59, 59, 999), {23, 59, 59, 999}},
      {0.99999999999, {0, 0, 0, 0}},     // rounds up to the next day, which is dropped
      {0.5 / 86400000.0, {0, 0, 0, 0}},  // half a millisecond: ties to even
      {1.5 / 86400000.0, {0, 0, 0, 2}},
      {EncodeTime(10, 41, 59, 999), {10, 41, 59, 999}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeTime(c.value), c.expected) << c.value;
  }
}

TEST(DecodeTime, RoundTripsEveryMinuteOfTheDay) {
  for (unsigned h = 0; h < 24; ++h) {
    for (unsigned m = 0; m < 60; ++m) {
      const TTimeFields f = DecodeTime(EncodeTime(h, m, 59, 999));
      ASSERT_EQ(
          f, (TTimeFields{static_cast<std::uint16_t>(h), static_cast<std::uint16_t>(m), 59, 999}));
    }
  }
}

// Far-off dates keep the time of day that the double product holds, and no integer
// overflows on the way: past 2^63 milliseconds the rounded product is still decoded
// exactly. Infinities and NaN have no time of day and decode as midnight.
TEST(DecodeTime, FarOffAndNonFiniteValues) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    TDateTime value;
    TTimeFields expected;
  };
  const Case cases[] = {
      {5e10 + 0.5, {12, 0, 0, 0}},  // 137 million years on, still noon to the millisecond
      {-(5e10 + 0.5), {12, 0, 0, 0}},
      {1e15 + 0.5, {13, 58, 51, 648}},  // the product rounds to 8.64e22 + 3 x 2^24 ms
      {1e300, {4, 29, 52, 512}},
      {std::numeric_limits<double>::max(), {0, 0, 0, 0}},  // the product overflows to inf
      {kInf, {0, 0, 0, 0}},
      {-kInf, {0, 0, 0, 0}},
      {std::numeric_limits<double>::quiet_NaN(), {0, 0, 0, 0}},
      {std::numeric_limits<double>::denorm_min(), {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeTime(c.value), c.expected) << c.value;
  }
}

TEST(Time, IsATimeOfDay) {
  const TDateTime t = Time();
  EXPECT_GE(t, 0.0);
  EXPECT_LT(t, 1.0);
}

TEST(ErrorBoxText, FullStopRule) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"Bitmap image is not valid", "Bitmap image is not valid."},
      {"Stream read error", "Stream read error."},
      {"Already.", "Already."},
      {"", ""},
      {"ends in a comma,", "ends in a comma,"},  // ',' sorts before '.'
      {"ends in a space ", "ends in a space "},
      {"ends in a slash/", "ends in a slash/."},
      {"ends in a digit 7", "ends in a digit 7."},
      {"ends in a bracket)", "ends in a bracket)"},  // ")" sorts before "."
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorBoxText(c.in), c.out) << c.in;
}

TEST(ErrorBoxText, OfACaughtException) {
  const auto caught = [](auto thrown) {
    try {
      throw thrown;
    } catch (...) {
      return std::current_exception();
    }
  };
  EXPECT_EQ(ExceptionText(caught(EVelmoraError("Out of system resources"))),
            "Out of system resources.");
  EXPECT_EQ(ExceptionText(caught(std::bad_alloc())), ErrorBoxText(std::bad_alloc().what()));
  EXPECT_EQ(ExceptionText(caught(42)), "Unknown error.");
}

}  // namespace
}  // namespace velmora
