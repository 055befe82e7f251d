// The tray menu Qt exports over D-Bus (com.canonical.dbusmenu) answers GetProperty
// from here: Qt 6's own method returns an empty variant, which it cannot send, so a
// panel asking for one property waited for its own time-out.
#pragma once

namespace velmora::qt {

// Makes GetProperty on the exported tray menu answer: the property's value, or an
// error for an id or a property the menu does not have. Once per process; calls
// after the first do nothing.
void AnswerMenuGetProperty();

}  // namespace velmora::qt
