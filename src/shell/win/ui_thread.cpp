/*
 * Lets any thread queue a callable for the thread that called start_ui_thread_queue. post_to_ui
 * moves the callable to the heap and posts its pointer to a message-only window, whose procedure
 * runs it and then frees it.
 */
#include "shell/win/ui_thread.hpp"

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>

namespace velmo::shell::win {
namespace {

constexpr UINT kRunTask = WM_APP + 1;
constexpr const wchar_t* kClassName = L"VelmoUiQueue";
std::atomic<HWND> queue_window{nullptr};

LRESULT CALLBACK queue_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kRunTask) {
    // Takes ownership of the pointer allocated by post_to_ui; it is deleted after the call, even
    // if the call throws.
    std::unique_ptr<std::function<void()>> task(reinterpret_cast<std::function<void()>*>(lparam));
    (*task)();
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace

bool start_ui_thread_queue() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &queue_proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kClassName;
  // An already registered class is accepted, so a repeated start only creates another window.
  if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  HWND hwnd = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  if (!hwnd) return false;
  queue_window.store(hwnd);
  return true;
}

void post_to_ui(std::function<void()> fn) {
  auto* task = new std::function<void()>(std::move(fn));
  // If posting fails, no message will carry the task to queue_proc, so it is freed here.
  if (!PostMessageW(queue_window.load(), kRunTask, 0, reinterpret_cast<LPARAM>(task))) delete task;
}

}  // namespace velmo::shell::win
