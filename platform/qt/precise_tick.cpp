#include "platform/qt/precise_tick.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <QSocketNotifier>

#include <cerrno>
#include <utility>

namespace velmora::qt {

TPreciseTick::TPreciseTick(std::function<void()> fired) : fired_(std::move(fired)) {
  // Monotonic: the delay is a span from the reading, which a change of the system's
  // clock meanwhile does not lengthen or shorten.
  fd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (fd_ < 0) return;
  notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                   [this] { Readable(); });
}

TPreciseTick::~TPreciseTick() {
  notifier_.reset();
  if (fd_ >= 0) close(fd_);
}

bool TPreciseTick::Start(std::uint32_t delayUs) {
  if (fd_ < 0) return false;
  // Trap: an all-zero value disarms a timerfd instead of firing at once.
  const std::uint32_t us = delayUs == 0 ? 1 : delayUs;
  itimerspec due{};
  due.it_value.tv_sec = static_cast<time_t>(us / 1'000'000U);
  due.it_value.tv_nsec = static_cast<long>(us % 1'000'000U) * 1000L;
  // A new setting also clears an expiry not read yet, so a replaced arm never fires.
  return timerfd_settime(fd_, 0, &due, nullptr) == 0;
}

void TPreciseTick::Stop() {
  if (fd_ < 0) return;
  const itimerspec off{};
  timerfd_settime(fd_, 0, &off, nullptr);
}

void TPreciseTick::Readable() {
  std::uint64_t expiries = 0;
  ssize_t got = 0;
  do {
    got = read(fd_, &expiries, sizeof expiries);
  } while (got < 0 && errno == EINTR);
  // Nothing to read: the arm was replaced after the descriptor woke the loop.
  if (got != static_cast<ssize_t>(sizeof expiries) || expiries == 0) return;
  fired_();
}

}  // namespace velmora::qt
