/*
 * Turns the exception being handled into text and hands it to the reporter.
 */
#include "platform/qt/event_route.h"

#include <exception>

#include "core/error.h"

namespace velmora::qt {

void TEventRoute::ReportCurrentError() noexcept {
  reporter_.ReportEscapedError(ExceptionText(std::current_exception()));
}

}  // namespace velmora::qt
