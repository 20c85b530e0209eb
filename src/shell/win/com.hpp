#pragma once
// Small COM helpers of the Windows shell: an owning interface pointer, a handler object around a
// std::function, and the strings the runtime hands out.
#include <windows.h>
#include <objbase.h>

#include <atomic>
#include <functional>
#include <string>
#include <utility>

#include "os/windows_wide.hpp"

namespace velmo::shell::win {

// Owns one reference.
template <class T>
class Com {
 public:
  Com() = default;
  Com(const Com& other) : p_(other.p_) {
    if (p_) p_->AddRef();
  }
  Com(Com&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  Com& operator=(Com other) noexcept {
    std::swap(p_, other.p_);
    return *this;
  }
  ~Com() {
    if (p_) p_->Release();
  }
  // Takes a reference the caller already owns.
  static Com adopt(T* p) {
    Com c;
    c.p_ = p;
    return c;
  }
  // Adds a reference of its own.
  static Com share(T* p) {
    if (p) p->AddRef();
    return adopt(p);
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // For out-parameters: releases what is held and hands out the slot.
  T** put() {
    *this = Com();
    return &p_;
  }

 private:
  T* p_ = nullptr;
};

// A COM object implementing handler interface I (IUnknown plus Invoke(A...)) by calling fn.
template <class I, class... A>
class Handler final : public I {
 public:
  Handler(const GUID& iid, std::function<HRESULT(A...)> fn) : iid_(iid), fn_(std::move(fn)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, iid_)) {
      *out = static_cast<I*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE Invoke(A... args) override { return fn_ ? fn_(args...) : S_OK; }

 private:
  GUID iid_;
  std::function<HRESULT(A...)> fn_;
  std::atomic<ULONG> refs_{1};
};

template <class I, class... A, class F>
Com<I> make_handler(const GUID& iid, F&& fn) {
  return Com<I>::adopt(new Handler<I, A...>(iid, std::function<HRESULT(A...)>(std::forward<F>(fn))));
}

// A string handed out by the runtime, as UTF-8; the runtime's copy is freed.
inline std::string take_string(LPWSTR text) {
  if (!text) return {};
  std::string out = os::wide_to_utf8(text);
  CoTaskMemFree(text);
  return out;
}

// The code of a failed call as text, e.g. "0x80004005".
inline std::string hresult_text(HRESULT hr) {
  char buffer[16];
  wsprintfA(buffer, "0x%08lX", static_cast<unsigned long>(hr));
  return buffer;
}

}  // namespace velmo::shell::win
