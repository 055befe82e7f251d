// Owning wrappers for the system's handles: each releases its handle the one right
// way, once, on every path out of a scope, exceptions included.
#pragma once

#include "platform/win32/windows_api.h"

#include <utility>

namespace velmora::win32 {

// One handle and its release. `Traits` names the handle type, its empty value and how
// it is released; a moved-from wrapper is empty.
template <typename Traits>
class TOwned {
 public:
  using Handle = typename Traits::Handle;

  TOwned() noexcept = default;
  explicit TOwned(Handle h) noexcept : h_(h) {}
  ~TOwned() { Reset(); }
  TOwned(TOwned&& other) noexcept : h_(other.Release()) {}
  TOwned& operator=(TOwned&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  TOwned(const TOwned&) = delete;
  TOwned& operator=(const TOwned&) = delete;

  Handle Get() const noexcept { return h_; }
  explicit operator bool() const noexcept { return h_ != Traits::Empty(); }

  // Gives the handle up without releasing it (to the system, for one).
  Handle Release() noexcept { return std::exchange(h_, Traits::Empty()); }
  void Reset(Handle h = Traits::Empty()) noexcept {
    const Handle old = std::exchange(h_, h);
    if (old != Traits::Empty()) Traits::Close(old);
  }

 private:
  Handle h_ = Traits::Empty();
};

// Trap: CreateFileW fails with INVALID_HANDLE_VALUE, most other kernel calls with
// null, and a zero handle is not a valid file. The two kinds get separate wrappers so
// each is tested against the failure value its creator returns.
struct TFileTraits {
  using Handle = HANDLE;
  static Handle Empty() noexcept { return INVALID_HANDLE_VALUE; }
  static void Close(Handle h) noexcept { CloseHandle(h); }
};
struct TKernelTraits {
  using Handle = HANDLE;
  static Handle Empty() noexcept { return nullptr; }
  static void Close(Handle h) noexcept { CloseHandle(h); }
};
template <typename H>
struct TGdiTraits {
  using Handle = H;
  static Handle Empty() noexcept { return nullptr; }
  static void Close(Handle h) noexcept { DeleteObject(h); }
};
struct TIconTraits {
  using Handle = HICON;
  static Handle Empty() noexcept { return nullptr; }
  static void Close(Handle h) noexcept { DestroyIcon(h); }
};
struct TEnhMetafileTraits {
  using Handle = HENHMETAFILE;
  static Handle Empty() noexcept { return nullptr; }
  static void Close(Handle h) noexcept { DeleteEnhMetaFile(h); }
};
struct TMenuTraits {
  using Handle = HMENU;
  static Handle Empty() noexcept { return nullptr; }
  static void Close(Handle h) noexcept { DestroyMenu(h); }
};
struct TGlobalTraits {
  using Handle = HGLOBAL;
  static Handle Empty() noexcept { return nullptr; }
  static void Close(Handle h) noexcept { GlobalFree(h); }
};
struct TMemoryDcTraits {
  using Handle = HDC;
  static Handle Empty() noexcept { return nullptr; }
  static void Close(Handle h) noexcept { DeleteDC(h); }
};
struct TViewTraits {
  using Handle = void*;
  static Handle Empty() noexcept { return nullptr; }
  static void Close(Handle h) noexcept { UnmapViewOfFile(h); }
};

using TOwnedFile = TOwned<TFileTraits>;      // CreateFileW
using TOwnedHandle = TOwned<TKernelTraits>;  // processes, threads, mappings, events
template <typename H>
using TOwnedGdi = TOwned<TGdiTraits<H>>;  // bitmaps, regions, brushes, fonts
using TOwnedIcon = TOwned<TIconTraits>;
using TOwnedEnhMetafile = TOwned<TEnhMetafileTraits>;
using TOwnedMenu = TOwned<TMenuTraits>;
using TOwnedGlobal = TOwned<TGlobalTraits>;
using TMemoryDc = TOwned<TMemoryDcTraits>;  // CreateCompatibleDC
using TMappedView = TOwned<TViewTraits>;    // MapViewOfFile

// A window's (or, for no window, the screen's) device context from GetDC, given back
// with ReleaseDC to the same window. Trap: DeleteDC on it is wrong, and ReleaseDC
// needs the window it came from.
class TWindowDc {
 public:
  explicit TWindowDc(HWND window) noexcept : window_(window), dc_(GetDC(window)) {}
  ~TWindowDc() {
    if (dc_ != nullptr) ReleaseDC(window_, dc_);
  }
  TWindowDc(const TWindowDc&) = delete;
  TWindowDc& operator=(const TWindowDc&) = delete;

  HDC Get() const noexcept { return dc_; }
  explicit operator bool() const noexcept { return dc_ != nullptr; }

 private:
  HWND window_;
  HDC dc_;
};

// An object selected into a device context for a scope; the one it replaced goes back
// at the end. Trap: a DC must not be deleted, nor the object it holds, while the
// object is still selected into it: declare this after both. Not for regions, whose
// SelectObject answers with a region kind instead of the old object.
class TSelection {
 public:
  TSelection(HDC dc, HGDIOBJ object) noexcept
      : dc_(dc), old_(dc != nullptr && object != nullptr ? SelectObject(dc, object) : nullptr) {}
  ~TSelection() {
    if (old_ != nullptr) SelectObject(dc_, old_);
  }
  TSelection(const TSelection&) = delete;
  TSelection& operator=(const TSelection&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

}  // namespace velmora::win32
