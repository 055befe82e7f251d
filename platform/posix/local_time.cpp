#include "platform/local_time.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>
#include <string_view>

namespace velmora {

namespace {

// The zone file glibc reads for a value of TZ: a leading colon is dropped, and a
// relative name is looked up under TZDIR (else the system's zone folder). Empty when TZ
// names no file at all.
std::string ZoneFileNamedBy(const char* tz) {
  if (*tz == ':') ++tz;
  if (*tz == '\0') return {};
  if (*tz == '/') return tz;
  const char* dir = std::getenv("TZDIR");
  return std::string(dir != nullptr && *dir != '\0' ? dir : "/usr/share/zoneinfo") + "/" + tz;
}

// What glibc itself compares to decide whether a zone file is another one.
struct FileIdentity {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  time_t mtime = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

FileIdentity IdentityOf(const std::string& path) {
  struct stat st {};
  if (path.empty() || stat(path.c_str(), &st) != 0) return {};
  return {true, st.st_dev, st.st_ino, st.st_mtime};
}

// Another spelling of the same zone file: "/x" and "//x", "name" and "./name".
std::string Respelled(const std::string& tz) {
  const std::string_view colon = tz.starts_with(':') ? ":" : "";
  std::string_view body = std::string_view(tz).substr(colon.size());
  std::string_view lead;
  if (body.starts_with("//")) {
    body.remove_prefix(1);
  } else if (body.starts_with('/')) {
    lead = "/";
  } else if (body.starts_with("./")) {
    body.remove_prefix(2);
  } else {
    lead = "./";
  }
  return std::string(colon) + std::string(lead) + std::string(body);
}

// Trap: glibc's localtime_r reads the zone once and never looks again, so a clock that
// runs while the user (or the desktop, travelling) changes the zone would keep the old
// one until restarted. tzset() looks again: with TZ unset it stats /etc/localtime and
// re-reads it when it is another file or newer, which is what a change of the system's
// zone does. But a zone file that TZ names is kept for as long as TZ's text is the same,
// however the file changes; so when that file is another one, TZ is set to another
// spelling of the same path, which makes tzset() read it again. Either way one stat a
// reading.
void FollowZoneChanges() {
  static std::mutex mutex;
  static std::string seen_tz;
  static FileIdentity seen_file;
  const std::lock_guard lock(mutex);
  if (const char* tz = std::getenv("TZ")) {
    const std::string path = ZoneFileNamedBy(tz);
    const FileIdentity file = IdentityOf(path);
    // glibc drops the colon before it compares TZ with what it read last.
    const auto bare = [](std::string_view v) { return v.starts_with(':') ? v.substr(1) : v; };
    if (!path.empty() && bare(seen_tz) == bare(tz) && file != seen_file) {
      // Trap: setenv while other threads run. glibc replaces an existing variable's
      // pointer and never frees the old text, so a getenv elsewhere sees one spelling or
      // the other, both naming this file.
      seen_tz = Respelled(tz);
      setenv("TZ", seen_tz.c_str(), 1);
    } else {
      seen_tz = tz;  // the same file, or a TZ new to us, which glibc sees by itself
    }
    seen_file = file;
  }
  tzset();
}

}  // namespace

TTimeReading LocalTimeOfDay() {
  using namespace std::chrono;
  const auto since = duration_cast<microseconds>(system_clock::now().time_since_epoch());
  // Floored, so a time before 1970 still splits into a second and its part.
  const auto secs = floor<seconds>(since);
  const auto us = static_cast<unsigned>((since - secs).count());
  const std::time_t t = static_cast<std::time_t>(secs.count());
  std::tm local{};
  FollowZoneChanges();
  localtime_r(&t, &local);
  return {EncodeTime(static_cast<unsigned>(local.tm_hour), static_cast<unsigned>(local.tm_min),
                     static_cast<unsigned>(local.tm_sec), us / 1000),
          static_cast<std::uint16_t>(us % 1000)};
}

}  // namespace velmora
