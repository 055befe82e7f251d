#include "core/datetime.h"
#include "platform/local_time.h"

#include <gtest/gtest.h>

#include <exception>
#include <limits>
#include <new>

#ifndef _WIN32
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#endif

#include "core/error.h"
#include "tests/support/test_folder.h"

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
  const TTimeReading r = LocalTimeOfDay();
  const TDateTime t = r.Time;
  EXPECT_LT(r.Micro, 1000);
  EXPECT_GE(t, 0.0);
  EXPECT_LT(t, 1.0);
}

#ifndef _WIN32
namespace fs = std::filesystem;

// A zone of one fixed offset from UTC, written as glibc reads zone files (TZif, no
// transitions), so the test knows exactly what each zone shows.
void WriteFixedZone(const fs::path& path, int offset_seconds, const std::string& abbreviation) {
  auto be32 = [](std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
  };
  std::string data = "TZif";
  data.append(16, '\0');                                               // version 1, reserved
  for (std::uint32_t count : {0u, 0u, 0u, 0u, 1u}) be32(data, count);  // one local time type
  be32(data, static_cast<std::uint32_t>(abbreviation.size() + 1));
  be32(data, static_cast<std::uint32_t>(offset_seconds));
  data += '\0';  // not daylight saving time
  data += '\0';  // its abbreviation starts the characters
  data += abbreviation;
  data += '\0';
  std::ofstream(path, std::ios::binary) << data;
}

// How far the clock's reading is ahead of UTC, to the minute, in (-12 h, +12 h].
long ReadingAheadOfUtc() {
  const std::time_t utc = std::time(nullptr);
  const double reading = LocalTimeOfDay().Time * 86400.0;
  auto ahead = std::lround((reading - static_cast<double>(utc % 86400)) / 60.0) * 60;
  ahead = ((ahead % 86400) + 86400) % 86400;
  return ahead > 43200 ? ahead - 86400 : ahead;
}

class ZoneChange : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::TestFolder();
    WriteFixedZone(dir_ / "utc", 0, "UTC");
    WriteFixedZone(dir_ / "jst", 9 * 3600, "JST");
    WriteFixedZone(dir_ / "nst", -(3 * 3600 + 1800), "NST");
    for (const char* name : {"TZ", "TZDIR"}) {
      const char* v = std::getenv(name);
      saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    tzset();
  }
  // Makes `link` point at `zone` the way the system does it: a new link renamed over
  // the old one, so the name never goes missing.
  void PointAt(const fs::path& link, const char* zone) {
    const fs::path fresh = dir_ / "link.new";
    fs::remove(fresh);
    fs::create_symlink(dir_ / zone, fresh);
    fs::rename(fresh, link);
  }
  // Replaces a zone file by a copy of another, as a package upgrade does.
  void ReplaceWith(const fs::path& file, const char* zone) {
    const fs::path fresh = dir_ / "file.new";
    fs::copy_file(dir_ / zone, fresh, fs::copy_options::overwrite_existing);
    fs::rename(fresh, file);
  }
  fs::path dir_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The zone file TZ names changes under a running clock: the next reading shows the new
// zone, and so does each later change, back and forth, however TZ spells the name.
TEST_F(ZoneChange, NextReadingFollowsTheFileThatTzNames) {
  const fs::path link = dir_ / "zone";
  const struct {
    const char* how;
    std::string tz;
    const char* tzdir;
  } kSpellings[] = {
      {"a path", link.string(), nullptr},
      {"a path after a colon", ":" + link.string(), nullptr},
      {"a name under TZDIR", "zone", dir_.c_str()},
      {"a name after a colon under TZDIR", ":zone", dir_.c_str()},
  };
  for (const auto& s : kSpellings) {
    SCOPED_TRACE(s.how);
    PointAt(link, "utc");
    setenv("TZ", s.tz.c_str(), 1);
    if (s.tzdir) setenv("TZDIR", s.tzdir, 1);
    EXPECT_EQ(ReadingAheadOfUtc(), 0);
    const struct {
      const char* zone;
      long ahead;
    } kChanges[] = {{"jst", 9 * 3600}, {"nst", -(3 * 3600 + 1800)}, {"utc", 0}, {"jst", 9 * 3600}};
    for (const auto& c : kChanges) {
      PointAt(link, c.zone);
      EXPECT_EQ(ReadingAheadOfUtc(), c.ahead) << "after the link moved to " << c.zone;
    }
    EXPECT_EQ(ReadingAheadOfUtc(), 9 * 3600) << "a reading with no change between";
  }
}

TEST_F(ZoneChange, NextReadingFollowsAZoneFileReplacedInPlace) {
  const fs::path file = dir_ / "zone";
  ReplaceWith(file, "utc");
  setenv("TZ", file.c_str(), 1);
  EXPECT_EQ(ReadingAheadOfUtc(), 0);
  ReplaceWith(file, "jst");
  EXPECT_EQ(ReadingAheadOfUtc(), 9 * 3600);
  ReplaceWith(file, "nst");
  EXPECT_EQ(ReadingAheadOfUtc(), -(3 * 3600 + 1800));
}
#endif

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
