// One owner for each kind of Windows resource the platform files hold: a
// kernel handle (files, processes, threads, mutexes) closed with
// CloseHandle, and a COM interface released with Release. Neither can be
// copied; both can be moved, and an early return never leaks.
#pragma once

#include <windows.h>

#include <utility>

namespace platform {
namespace win32 {

class UniqueHandle {
 public:
  UniqueHandle() = default;
  // Takes `handle` over; null and INVALID_HANDLE_VALUE both mean none (the
  // system's calls answer failure with one or the other).
  explicit UniqueHandle(HANDLE handle) : handle(handle) {}
  ~UniqueHandle() { Reset(); }
  UniqueHandle(UniqueHandle&& other) noexcept : handle(other.Release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  HANDLE Get() const { return handle; }
  explicit operator bool() const { return handle && handle != INVALID_HANDLE_VALUE; }
  // Gives the handle up without closing it.
  HANDLE Release() { return std::exchange(handle, nullptr); }
  // Closes the handle held, if any, and takes `next`. False when closing
  // failed (what was written through it may not be on the disk).
  bool Reset(HANDLE next = nullptr) {
    const HANDLE old = std::exchange(handle, next);
    return !old || old == INVALID_HANDLE_VALUE || CloseHandle(old) != 0;
  }

 private:
  HANDLE handle = nullptr;
};

template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ~ComPtr() { Reset(); }
  ComPtr(ComPtr&& other) noexcept : pointer(std::exchange(other.pointer, nullptr)) {}
  ComPtr& operator=(ComPtr&& other) noexcept {
    if (this != &other) {
      Reset();
      pointer = std::exchange(other.pointer, nullptr);
    }
    return *this;
  }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;

  void Reset() {
    if (pointer) pointer->Release();
    pointer = nullptr;
  }
  T* operator->() const { return pointer; }
  T* Get() const { return pointer; }
  // A second owner of the same object.
  ComPtr Share() const {
    ComPtr copy;
    if (pointer) pointer->AddRef();
    copy.pointer = pointer;
    return copy;
  }
  explicit operator bool() const { return pointer != nullptr; }
  // For the calls that hand out an interface: what was held is released
  // first.
  T** Out() {
    Reset();
    return &pointer;
  }
  void** OutVoid() { return reinterpret_cast<void**>(Out()); }

 private:
  T* pointer = nullptr;
};

}  // namespace win32
}  // namespace platform
