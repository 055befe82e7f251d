// Builds a dialog template in memory, so the program's dialogs need no resource script.
#pragma once

#include "platform/win32/windows_api.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/win32/owned_handle.h"

namespace velmora::win32 {

// Builds a DLGTEMPLATE with static items, so no resource script is needed. Layout of
// the block: header, menu, class, title; then each item DWORD-aligned with its class
// given as an atom. The block's storage comes from operator new, so it starts aligned.
class TDialogTemplate {
 public:
  TDialogTemplate(DWORD style, short cx, short cy) {
    PushDword(style);
    PushDword(0);  // extended style
    countAt_ = words_.size();
    PushWord(0);  // item count, patched by AddStatic
    PushShort(0);
    PushShort(0);
    PushShort(cx);
    PushShort(cy);
    PushWord(0);  // no menu
    PushWord(0);  // the default dialog class
    PushWord(0);  // no title
  }

  void AddStatic(WORD id, DWORD style, short x, short y, short cx, short cy) {
    if (words_.size() % 2 != 0) PushWord(0);
    PushDword(style);
    PushDword(0);
    PushShort(x);
    PushShort(y);
    PushShort(cx);
    PushShort(cy);
    PushWord(id);
    PushWord(0xFFFF);  // class by atom:
    PushWord(0x0082);  // "Static"
    PushWord(0);       // no text
    PushWord(0);       // no creation data
    ++words_[countAt_];
  }

  const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

  // A copy in fixed global memory, whose handle is also its address: what
  // OFN_ENABLETEMPLATEHANDLE expects in hInstance, whichever way the system reads the
  // handle (locking it, or taking it as the template's address). Empty when memory
  // runs out.
  TOwnedGlobal CopyToGlobal() const {
    const std::size_t bytes = words_.size() * sizeof(WORD);
    TOwnedGlobal block(GlobalAlloc(GMEM_FIXED, bytes));
    if (block) std::memcpy(block.Get(), words_.data(), bytes);
    return block;
  }

 private:
  void PushWord(WORD w) { words_.push_back(w); }
  void PushShort(short s) { words_.push_back(static_cast<WORD>(s)); }
  void PushDword(DWORD d) {
    words_.push_back(LOWORD(d));
    words_.push_back(HIWORD(d));
  }

  std::vector<WORD> words_;
  std::size_t countAt_ = 0;
};

}  // namespace velmora::win32
