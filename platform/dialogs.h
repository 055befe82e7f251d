// Boxes and dialogs: modal, owned by the clock, and the clock keeps ticking meanwhile.
#pragma once

#include <array>
#include <string>

#include "core/types.h"

namespace velmora {

// What a colour dialog remembers between openings.
struct TColorDialogState {
  TColor Color = clBlack;
  // Unset slots are white, as the system dialog shows them.
  std::array<TColor, 16> CustomColors{clWhite, clWhite, clWhite, clWhite, clWhite, clWhite,
                                      clWhite, clWhite, clWhite, clWhite, clWhite, clWhite,
                                      clWhite, clWhite, clWhite, clWhite};
};

// What the picture dialog remembers between openings.
struct TOpenPictureDialogState {
  std::string FileName;  // full path after a confirm
  int FilterIndex = 1;   // 1-based, as the filter list counts
  std::string Filter;    // "name|pattern|name|pattern..."
};

class IDialogs {
 public:
  virtual ~IDialogs() = default;

  // Caption: the application title; error icon; one OK button.
  virtual void ShowErrorBox(const std::string& text) = 0;
  // Caption: the application title; no icon; one OK button; centred on the screen.
  virtual void ShowMessage(const std::string& text) = 0;
  // True when confirmed; then state.Color and state.CustomColors hold the choice.
  virtual bool ExecuteColorDialog(TColorDialogState& state) = 0;
  // True when confirmed; then state.FileName holds the full path and FilterIndex the entry.
  virtual bool ExecuteOpenPictureDialog(TOpenPictureDialogState& state) = 0;
  // While one of the clock's boxes or dialogs is open (the platform's own error box
  // included), brings it to the front and returns true; false when none is open.
  virtual bool BringOpenDialogToFront() = 0;
};

}  // namespace velmora
