// The shell on Windows: a Win32 window with a WebView2 web view. The page is served from the
// embedded assets under http://velmo.localhost through the runtime's resource filter (which
// answers every request for that host, so none reaches a network), talks to the shell through
// chrome.webview messages answered by id, and is kept on that origin.
#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "common/json_writer.hpp"
#include "os/running_executable.hpp"
#include "os/windows_wide.hpp"
#include "shell/decoded_assets.hpp"
#include "shell/ipc.hpp"
#include "shell/navigation.hpp"
#include "shell/shell.hpp"
#include "shell/win/com.hpp"
#include "shell/win/file_dialog.hpp"
#include "shell/win/win_page_script.hpp"
#include "shell/win/process_win.hpp"
#include "shell/win/runtime_lookup.hpp"
#include "shell/win/startup_failure.hpp"
#include "shell/win/ui_thread.hpp"
#include "shell/win/webview2_com.hpp"

namespace velmo::shell {
namespace {

namespace fs = std::filesystem;
using namespace win;
using os::utf8_to_wide;
using os::wide_to_utf8;

const Origin kAppOrigin{"http", "velmo.localhost", std::nullopt};
constexpr const char* kAppOriginText = "http://velmo.localhost";
constexpr const wchar_t* kAssetFilter = L"http://velmo.localhost/*";
constexpr const wchar_t* kWindowClass = L"VelmoWindow";

// A failure of the shell's own start-up: one line, exit 101 (and a message box when nobody reads
// standard error), and the window, which is only shown once its web view is ready, never appears.
using win::fail_startup_now;
using win::StartupFailure;

std::wstring wide_or_empty(std::string_view text) { return utf8_to_wide(text).value_or(std::wstring()); }

// The path of a request on the app's origin, without query or fragment ("/" when empty).
std::string request_path(std::string_view uri) {
  auto scheme_end = uri.find("://");
  if (scheme_end == std::string_view::npos) return "/";
  auto rest = uri.substr(scheme_end + 3);
  auto slash = rest.find_first_of("/?#");
  if (slash == std::string_view::npos || rest[slash] != '/') return "/";
  rest.remove_prefix(slash);
  return std::string(rest.substr(0, rest.find_first_of("?#")));
}

// "17:{...}": the call's number and the message.
std::optional<std::pair<uint64_t, std::string_view>> split_call(std::string_view text) {
  auto colon = text.find(':');
  if (colon == 0 || colon == std::string_view::npos || colon > 15) return std::nullopt;
  uint64_t id = 0;
  for (char c : text.substr(0, colon)) {
    if (c < '0' || c > '9') return std::nullopt;
    id = id * 10 + static_cast<uint64_t>(c - '0');
  }
  return std::pair{id, text.substr(colon + 1)};
}

std::expected<fs::path, std::string> local_app_data() {
  PWSTR folder = nullptr;
  const HRESULT hr = SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &folder);
  if (FAILED(hr)) {
    CoTaskMemFree(folder);
    return std::unexpected("the local application data folder is unknown (" + hresult_text(hr) + ")");
  }
  fs::path out(folder);
  CoTaskMemFree(folder);
  return out;
}

// The window icon from the configuration's 32x32 RGBA pixels.
HICON icon_from_rgba(const WindowIcon& icon) {
  if (icon.width <= 0 || icon.height <= 0 ||
      icon.rgba.size() != static_cast<size_t>(icon.width) * static_cast<size_t>(icon.height) * 4)
    return nullptr;
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof header;
  header.bV5Width = icon.width;
  header.bV5Height = -icon.height;  // top-down rows
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP color = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  if (!color) return nullptr;
  auto* out = static_cast<uint8_t*>(bits);
  const auto* in = reinterpret_cast<const uint8_t*>(icon.rgba.data());
  for (size_t i = 0; i < icon.rgba.size(); i += 4) {
    out[i] = in[i + 2];
    out[i + 1] = in[i + 1];
    out[i + 2] = in[i];
    out[i + 3] = in[i + 3];
  }
  HBITMAP mask = CreateBitmap(icon.width, icon.height, 1, 1, nullptr);
  ICONINFO info{TRUE, 0, 0, mask, color};
  HICON result = CreateIconIndirect(&info);
  DeleteObject(mask);
  DeleteObject(color);
  return result;
}

}  // namespace

class App::Impl final : public Host, public AppHandle {
 public:
  struct Window {
    Impl* owner = nullptr;
    const WindowConfig* config = nullptr;
    HWND hwnd = nullptr;
    Com<wv2::Controller> controller;
    Com<wv2::WebView> view;
    // Counts the top-level navigations followed: each one replaces the document, and a new document
    // numbers its calls and callbacks from 1 again. Answers and progress carry the generation of
    // the document that asked and reach no later one.
    uint64_t document = 0;

    // Main thread only: a JSON message to the page of document `generation`, if the web view
    // still exists and still shows that document.
    void post_json(const std::string& json, uint64_t generation) const {
      if (!view || document != generation) return;
      auto wide = utf8_to_wide(json);
      if (wide) view->PostWebMessageAsJson(wide->c_str());
    }
  };

  Impl(AppDescription description, AppContext context, std::shared_ptr<DecodedAssets> assets, Runtime runtime,
       fs::path user_data)
      : description_(std::move(description)),
        context_(std::move(context)),
        assets_(std::move(assets)),
        router_(context_, description_.services_, description_.dispatcher_, kAppOrigin),
        runtime_(std::move(runtime)),
        user_data_(std::move(user_data)) {}

  // Creates the web view environment, running the message loop until the runtime answers.
  std::expected<void, std::string> create_environment() {
    bool done = false;
    HRESULT result = E_FAIL;
    auto handler = make_handler<wv2::EnvironmentCompletedHandler, HRESULT, wv2::Environment*>(
        wv2::kIidEnvironmentCompletedHandler, [&](HRESULT hr, wv2::Environment* environment) -> HRESULT {
          result = hr;
          environment_ = Com<wv2::Environment>::share(environment);
          done = true;
          return S_OK;
        });
    const HRESULT started = runtime_.create_environment(user_data_.native(), handler.get());
    auto failure = [&](HRESULT hr) {
      return std::unexpected("the WebView2 runtime " + runtime_.description + " could not create its environment (" +
                             hresult_text(hr) + "; " + tried_text(runtime_.tried) + ")");
    };
    if (FAILED(started)) return failure(started);
    MSG msg;
    while (!done && GetMessageW(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (!done) return failure(E_ABORT);
    if (FAILED(result) || !environment_) return failure(FAILED(result) ? result : E_POINTER);
    // Made now, so a request the filter cannot answer later still gets this answer.
    const HRESULT made =
        environment_->CreateWebResourceResponse(nullptr, 500, L"Internal Server Error", L"", failure_response_.put());
    if (FAILED(made) || !failure_response_)
      return std::unexpected("the WebView2 runtime " + runtime_.description + " could not make a response (" +
                             hresult_text(FAILED(made) ? made : E_POINTER) + ")");
    return {};
  }

  [[noreturn]] void run() {
    post_to_ui([this] { start_windows(); });
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (description_.on_exit_) description_.on_exit_();
    std::fflush(nullptr);
    ExitProcess(static_cast<UINT>(msg.wParam));
  }

  // Host
  const AppContext& context() const override { return context_; }

  void show_file_dialog(DialogRequest request, std::function<void(std::vector<std::string>)> done) override {
    // Shown from a turn of the loop of its own, never from inside a web view event.
    post_to_ui(
        [this, request = std::move(request), done = std::move(done)] { done(run_file_dialog(owner(), request)); });
  }

  std::expected<void, std::string> open_with_system(const std::string& url) override {
    auto wide = utf8_to_wide(url);
    if (!wide) return std::unexpected(wide.error());
    auto code =
        reinterpret_cast<INT_PTR>(ShellExecuteW(owner(), L"open", wide->c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (code <= 32) return std::unexpected("ShellExecuteW failed (code " + std::to_string(code) + ")");
    return {};
  }

  std::expected<void, std::string> restart() override {
    if (auto started = start_self_again(); !started) return started;
    if (description_.on_exit_) description_.on_exit_();
    std::fflush(nullptr);
    ExitProcess(0);
  }

  std::optional<ProgressChannel> channel(const nlohmann::json& arg) override {
    auto callback = parse_channel_ref(arg);
    if (!callback) return std::nullopt;
    // A channel is made while its call is handled, on the main thread: the documents shown now
    // are the ones that asked.
    std::vector<std::pair<Window*, uint64_t>> documents;
    for (auto& w : windows_) documents.emplace_back(w.get(), w->document);
    return ProgressChannel(*callback, [documents = std::move(documents)](uint32_t id, std::string json) {
      post_to_ui([documents, id, json = std::move(json)] {
        const std::string message = "{\"callback\":" + std::to_string(id) + ",\"payload\":" + json + "}";
        for (const auto& [window, generation] : documents) window->post_json(message, generation);
      });
    });
  }

  std::expected<std::string, std::string> resource_folder() const override {
    auto exe = os::running_executable();
    if (!exe) return std::unexpected(exe.error());
    return wide_to_utf8(exe->parent_path().native());
  }

 private:
  HWND owner() const { return windows_.empty() ? nullptr : windows_.front()->hwnd; }

  void start_windows() {
    for (const auto& config : context_.windows)
      if (config.create) windows_.push_back(create_window(config));
    for (auto& w : windows_) create_view(*w);
  }

  std::unique_ptr<Window> create_window(const WindowConfig& config) {
    auto w = std::make_unique<Window>();
    w->owner = this;
    w->config = &config;
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = &Impl::window_proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kWindowClass;
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
      fail_startup_now("the window class could not be registered: " + std::to_string(GetLastError()));

    DWORD style = WS_CLIPCHILDREN;
    style |= config.decorations ? (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU) : WS_POPUP;
    if (config.resizable) style |= WS_THICKFRAME;
    if (config.maximizable) style |= WS_MAXIMIZEBOX;
    if (config.minimizable) style |= WS_MINIMIZEBOX;
    DWORD ex_style = config.skip_taskbar ? WS_EX_TOOLWINDOW : WS_EX_APPWINDOW;
    if (config.always_on_top) ex_style |= WS_EX_TOPMOST;
    style_ = style;
    ex_style_ = ex_style;

    const SIZE outer = outer_size(config.width, config.height, GetDpiForSystem());
    const std::wstring title = wide_or_empty(config.title);
    w->hwnd = CreateWindowExW(ex_style, kWindowClass, title.c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT, outer.cx,
                              outer.cy, nullptr, nullptr, instance, w.get());
    if (!w->hwnd)
      fail_startup_now("the main window could not be created (error " + std::to_string(GetLastError()) + ")");
    // The window may sit on a monitor of another scale than the system's.
    const UINT dpi = GetDpiForWindow(w->hwnd);
    const SIZE scaled = outer_size(config.width, config.height, dpi);
    if (scaled.cx != outer.cx || scaled.cy != outer.cy)
      SetWindowPos(w->hwnd, nullptr, 0, 0, scaled.cx, scaled.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (config.center) center(w->hwnd);
    if (!config.closable) EnableMenuItem(GetSystemMenu(w->hwnd, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    if (!icon_) icon_ = icon_from_rgba(context_.icon);
    if (icon_) {
      SendMessageW(w->hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
      SendMessageW(w->hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
    }
    return w;
  }

  // The outer size of a window whose client area is width x height logical pixels.
  SIZE outer_size(int width, int height, UINT dpi) const {
    RECT r{0, 0, MulDiv(width, static_cast<int>(dpi), 96), MulDiv(height, static_cast<int>(dpi), 96)};
    AdjustWindowRectExForDpi(&r, style_, FALSE, ex_style_, dpi);
    return SIZE{r.right - r.left, r.bottom - r.top};
  }

  static void center(HWND hwnd) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    RECT r;
    if (!GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTOPRIMARY), &monitor) || !GetWindowRect(hwnd, &r))
      return;
    const RECT& work = monitor.rcWork;
    const int x = work.left + ((work.right - work.left) - (r.right - r.left)) / 2;
    const int y = work.top + ((work.bottom - work.top) - (r.bottom - r.top)) / 2;
    SetWindowPos(hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  void create_view(Window& w) {
    auto handler = make_handler<wv2::ControllerCompletedHandler, HRESULT, wv2::Controller*>(
        wv2::kIidControllerCompletedHandler, [this, &w](HRESULT hr, wv2::Controller* controller) -> HRESULT {
          if (FAILED(hr) || !controller) view_failed("create the web view", FAILED(hr) ? hr : E_POINTER);
          w.controller = Com<wv2::Controller>::share(controller);
          prepare_view(w);
          return S_OK;
        });
    const HRESULT hr = environment_->CreateCoreWebView2Controller(w.hwnd, handler.get());
    if (FAILED(hr)) view_failed("create the web view", hr);
  }

  [[noreturn]] void view_failed(const std::string& what, HRESULT hr) const {
    fail_startup_now("the WebView2 runtime " + runtime_.description + " could not " + what + " (" + hresult_text(hr) +
                         "; " + tried_text(runtime_.tried) + ")",
                     StartupFailure::runtime);
  }

  void check(HRESULT hr, const char* what) const {
    if (FAILED(hr)) view_failed(what, hr);
  }

  void prepare_view(Window& w) {
    check(w.controller->get_CoreWebView2(w.view.put()), "hand out the web view");
    if (!w.view) view_failed("hand out the web view", E_POINTER);
    Com<wv2::Settings> settings;
    check(w.view->get_Settings(settings.put()), "hand out the settings");
    if (!settings) view_failed("hand out the settings", E_POINTER);
    const WindowConfig& config = *w.config;
    check(settings->put_IsScriptEnabled(config.javascript), "set IsScriptEnabled");
    check(settings->put_IsWebMessageEnabled(TRUE), "set IsWebMessageEnabled");
    check(settings->put_AreDefaultScriptDialogsEnabled(TRUE), "set AreDefaultScriptDialogsEnabled");
    check(settings->put_IsStatusBarEnabled(FALSE), "set IsStatusBarEnabled");
    check(settings->put_AreDevToolsEnabled(FALSE), "set AreDevToolsEnabled");
    check(settings->put_AreDefaultContextMenusEnabled(FALSE), "set AreDefaultContextMenusEnabled");
    check(settings->put_AreHostObjectsAllowed(FALSE), "set AreHostObjectsAllowed");
    check(settings->put_IsZoomControlEnabled(config.zoom_hotkeys_enabled), "set IsZoomControlEnabled");
    check(settings->put_IsBuiltInErrorPageEnabled(TRUE), "set IsBuiltInErrorPageEnabled");

    Window* window = &w;
    wv2::EventToken token{};
    auto resources = make_handler<wv2::WebResourceRequestedHandler, wv2::WebView*, wv2::WebResourceRequestedArgs*>(
        wv2::kIidWebResourceRequestedHandler,
        [this](wv2::WebView*, wv2::WebResourceRequestedArgs* args) { return on_resource(args); });
    check(w.view->add_WebResourceRequested(resources.get(), &token), "add the resource handler");
    check(w.view->AddWebResourceRequestedFilter(kAssetFilter, wv2::kAllResources), "add the resource filter");
    auto messages = make_handler<wv2::WebMessageReceivedHandler, wv2::WebView*, wv2::WebMessageReceivedArgs*>(
        wv2::kIidWebMessageReceivedHandler,
        [this, window](wv2::WebView*, wv2::WebMessageReceivedArgs* args) { return on_message(*window, args); });
    check(w.view->add_WebMessageReceived(messages.get(), &token), "add the message handler");
    auto navigation = make_handler<wv2::NavigationStartingHandler, wv2::WebView*, wv2::NavigationStartingArgs*>(
        wv2::kIidNavigationStartingHandler,
        [this, window](wv2::WebView*, wv2::NavigationStartingArgs* args) { return on_navigation(window, args); });
    check(w.view->add_NavigationStarting(navigation.get(), &token), "add the navigation handler");
    auto frame_navigation = make_handler<wv2::NavigationStartingHandler, wv2::WebView*, wv2::NavigationStartingArgs*>(
        wv2::kIidNavigationStartingHandler,
        [this](wv2::WebView*, wv2::NavigationStartingArgs* args) { return on_navigation(nullptr, args); });
    check(w.view->add_FrameNavigationStarting(frame_navigation.get(), &token), "add the frame navigation handler");
    auto new_window = make_handler<wv2::NewWindowRequestedHandler, wv2::WebView*, wv2::NewWindowRequestedArgs*>(
        wv2::kIidNewWindowRequestedHandler,
        [this](wv2::WebView*, wv2::NewWindowRequestedArgs* args) { return on_new_window(args); });
    check(w.view->add_NewWindowRequested(new_window.get(), &token), "add the new-window handler");

    // The page is loaded once the script is in place, so its first document already has it.
    auto script_added = make_handler<wv2::AddScriptCompletedHandler, HRESULT, LPCWSTR>(
        wv2::kIidAddScriptCompletedHandler, [this, window](HRESULT hr, LPCWSTR) -> HRESULT {
          check(hr, "add the page script");
          view_ready(*window);
          return S_OK;
        });
    check(w.view->AddScriptToExecuteOnDocumentCreated(kPageScript, script_added.get()), "add the page script");
  }

  void view_ready(Window& w) {
    if (!setup_done_) {
      setup_done_ = true;
      if (description_.setup_) {
        if (auto ok = description_.setup_(*this); !ok)
          fail_startup_now("setting up the application failed: " + ok.error());
      }
    }
    RECT bounds;
    GetClientRect(w.hwnd, &bounds);
    w.controller->put_Bounds(bounds);
    w.controller->put_IsVisible(TRUE);
    check(w.view->Navigate(wide_or_empty(page_uri(*w.config)).c_str()), "navigate to the page");
    if (w.config->visible) {
      ShowWindow(w.hwnd, w.config->maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
      UpdateWindow(w.hwnd);
      if (w.config->focus) w.controller->MoveFocus(wv2::kFocusProgrammatic);
    }
  }

  static std::string page_uri(const WindowConfig& config) {
    std::string path = config.url;
    if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');
    return kAppOriginText + path;
  }

  // The resource filter sees only requests for the app's host, and answers every one: one left
  // unanswered would go to the network, where velmo.localhost is 127.0.0.1 and whatever local
  // server listens there would be served as the app's origin. Only the app's own origin is
  // served, always from the embedded table; when no answer can be built, the 500 made at start-up
  // goes out. The runtime wants the answer before the handler returns; the page's first files were
  // decoded by the warm-up thread meanwhile, any other file is decoded here the first time.
  HRESULT on_resource(wv2::WebResourceRequestedArgs* args) {
    const Com<wv2::WebResourceResponse> response = resource_response(args);
    return args->put_Response(response ? response.get() : failure_response_.get());
  }

  Com<wv2::WebResourceResponse> resource_response(wv2::WebResourceRequestedArgs* args) const {
    Com<wv2::WebResourceRequest> request;
    if (FAILED(args->get_Request(request.put())) || !request) return {};
    LPWSTR raw = nullptr;
    if (FAILED(request->get_Uri(&raw))) return {};
    const std::string uri = take_string(raw);
    std::optional<SharedAsset> served;
    if (same_origin(uri, kAppOrigin)) served = assets_->serve(request_path(uri));
    Com<IStream> body;
    std::wstring headers;
    if (served) {
      body = Com<IStream>::adopt(SHCreateMemStream(reinterpret_cast<const BYTE*>(served->bytes->data()),
                                                   static_cast<UINT>(served->bytes->size())));
      if (!body) return {};
      headers = L"Content-Type: " + wide_or_empty(served->mime);
    }
    Com<wv2::WebResourceResponse> response;
    const HRESULT hr = environment_->CreateWebResourceResponse(
        body.get(), served ? 200 : 404, served ? L"OK" : L"Not Found", headers.c_str(), response.put());
    if (FAILED(hr)) return {};
    return response;
  }

  // Messages of the web view itself come from its top-level document only (frames have events of
  // their own, never subscribed, and the page script defines the global in the top frame only);
  // the sender's URL is checked against the app's origin on every message.
  HRESULT on_message(Window& w, wv2::WebMessageReceivedArgs* args) {
    LPWSTR raw = nullptr;
    std::string source;
    if (SUCCEEDED(args->get_Source(&raw))) source = take_string(raw);
    raw = nullptr;
    if (FAILED(args->TryGetWebMessageAsString(&raw)) || !raw) return S_OK;  // not a call of ours
    const std::string text = take_string(raw);
    auto call = split_call(text);
    if (!call) return S_OK;  // nobody to answer
    Window* window = &w;
    const uint64_t id = call->first;
    const uint64_t generation = w.document;
    auto reply = [window, id, generation](std::string answer) {
      post_to_ui([window, generation, message = "{\"id\":" + std::to_string(id) + ",\"answer\":" + answer + "}"] {
        window->post_json(message, generation);
      });
    };
    auto message = parse_page_message(call->second);
    if (!message) {
      reply(answer_text(false, common::json_string(message.error())));
      return S_OK;
    }
    if (auto* invoke = std::get_if<InvokeMessage>(&*message)) {
      auto answer =
          std::make_shared<AnswerChannel>([reply](bool ok, std::string json) { reply(answer_text(ok, json)); });
      router_.route(std::move(*invoke), std::move(answer), w.config->label, source, *this);
      return S_OK;
    }
    if (!router_.caller_allowed(w.config->label, source)) {
      reply(answer_text(false, common::json_string("not allowed from this page")));
      return S_OK;
    }
    // Progress messages are sent to the page as they come, so nothing waits for them here.
    reply(std::holds_alternative<EventsMessage>(*message) ? "[true,[]]" : "[true,null]");
    return S_OK;
  }

  // `top` is the window whose top-level document navigates; nullptr for a frame's navigation.
  HRESULT on_navigation(Window* top, wv2::NavigationStartingArgs* args) {
    LPWSTR raw = nullptr;
    if (FAILED(args->get_Uri(&raw))) return args->put_Cancel(TRUE);
    const std::string uri = take_string(raw);
    BOOL user = FALSE;
    args->get_IsUserInitiated(&user);
    const auto decided =
        decide_navigation(Navigation{uri, false, false, user != FALSE}, kAppOrigin, context_.opener_scope);
    if (!decided.follow) args->put_Cancel(TRUE);
    if (decided.follow && top) ++top->document;
    if (decided.open_externally) (void)open_with_system(*decided.open_externally);
    return S_OK;
  }

  // No second web view window is ever made: the link goes to the system or nowhere.
  HRESULT on_new_window(wv2::NewWindowRequestedArgs* args) {
    args->put_Handled(TRUE);
    LPWSTR raw = nullptr;
    if (FAILED(args->get_Uri(&raw))) return S_OK;
    const std::string uri = take_string(raw);
    BOOL user = FALSE;
    args->get_IsUserInitiated(&user);
    const auto decided =
        decide_navigation(Navigation{uri, true, false, user != FALSE}, kAppOrigin, context_.opener_scope);
    if (decided.open_externally) (void)open_with_system(*decided.open_externally);
    return S_OK;
  }

  static LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
      auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* w = reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!w) return DefWindowProcW(hwnd, message, wparam, lparam);
    switch (message) {
      case WM_SIZE:
        if (w->controller) {
          RECT bounds;
          GetClientRect(hwnd, &bounds);
          w->controller->put_Bounds(bounds);
        }
        return 0;
      case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
        const WindowConfig& config = *w->config;
        const UINT dpi = GetDpiForWindow(hwnd);
        if (config.min_width || config.min_height) {
          const SIZE min = w->owner->outer_size(config.min_width.value_or(0), config.min_height.value_or(0), dpi);
          if (config.min_width) info->ptMinTrackSize.x = min.cx;
          if (config.min_height) info->ptMinTrackSize.y = min.cy;
        }
        if (config.max_width || config.max_height) {
          const SIZE max = w->owner->outer_size(config.max_width.value_or(0), config.max_height.value_or(0), dpi);
          if (config.max_width) info->ptMaxTrackSize.x = max.cx;
          if (config.max_height) info->ptMaxTrackSize.y = max.cy;
        }
        return 0;
      }
      case WM_DPICHANGED: {
        const auto* suggested = reinterpret_cast<const RECT*>(lparam);
        SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
      }
      case WM_CLOSE:
        // Work that must not be cut short (an update's installer) keeps the window open.
        for (const auto& service : w->owner->description_.services_) {
          if (auto refused = service->refuse_close()) {
            MessageBoxW(hwnd, wide_or_empty(*refused).c_str(), wide_or_empty(w->config->title).c_str(),
                        MB_OK | MB_ICONINFORMATION);
            return 0;
          }
        }
        return DefWindowProcW(hwnd, message, wparam, lparam);
      case WM_DESTROY: {
        if (w->controller) w->controller->Close();
        w->view = {};
        w->controller = {};
        w->hwnd = nullptr;
        Impl* self = w->owner;
        bool any_left = false;
        for (auto& other : self->windows_) any_left = any_left || other->hwnd;
        if (!any_left) PostQuitMessage(0);
        return 0;
      }
      default:
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }
  }

  AppDescription description_;
  AppContext context_;
  std::shared_ptr<DecodedAssets> assets_;
  CallRouter router_;
  Runtime runtime_;
  fs::path user_data_;
  Com<wv2::Environment> environment_;
  Com<wv2::WebResourceResponse> failure_response_;
  std::vector<std::unique_ptr<Window>> windows_;
  bool setup_done_ = false;
  DWORD style_ = 0;
  DWORD ex_style_ = 0;
  HICON icon_ = nullptr;
};

App::App(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
App::App(App&&) noexcept = default;
App::~App() = default;

void App::run() && { impl_->run(); }

std::expected<App, std::string> build(AppDescription description, AppContext context) {
  // The page's first files decode while COM, the runtime and its browser process start.
  auto assets = std::make_shared<DecodedAssets>(context.assets);
  assets->warm_up();
  if (auto configured = configure_services(description, context); !configured)
    return std::unexpected(configured.error());
  if (const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE); FAILED(hr))
    return std::unexpected("COM could not be started (" + hresult_text(hr) + ")");
  if (!start_ui_thread_queue()) return std::unexpected("the window thread's queue could not be created");
  auto exe = os::running_executable();
  if (!exe) return std::unexpected("the executable's own path is unknown: " + exe.error());
  // Told here rather than by the caller: without a runtime the message says where to get one.
  constexpr const char* kFailed = "error while running the application: ";
  auto runtime = find_runtime(exe->parent_path());
  if (!runtime && description.runtime_installer_) {
    // The configured install mode: fetch the runtime's bootstrapper, run it silently, look again.
    if (auto installed = description.runtime_installer_(context); !installed)
      fail_startup_now(
          kFailed + std::string("El entorno WebView2 de Microsoft no está instalado y no se ha podido instalar: ") +
          installed.error() +
          ". Instálalo desde https://developer.microsoft.com/microsoft-edge/webview2/ y vuelve a abrir Velmo. (" +
          runtime.error() + ")");
    runtime = find_runtime(exe->parent_path());
  }
  if (!runtime) fail_startup_now(kFailed + runtime.error(), StartupFailure::runtime);
  // The web view keeps its data (the page's local storage among it) here, across restarts.
  auto base = local_app_data();
  if (!base) return std::unexpected(base.error());
  const fs::path user_data = *base / fs::path(wide_or_empty(context.identifier));
  std::error_code ec;
  fs::create_directories(user_data, ec);
  if (ec)
    return std::unexpected("the web view data folder " + wide_to_utf8(user_data.native()) +
                           " could not be made: " + ec.message());
  auto impl = std::make_unique<App::Impl>(std::move(description), std::move(context), std::move(assets),
                                          std::move(*runtime), user_data);
  if (auto ok = impl->create_environment(); !ok) fail_startup_now(kFailed + ok.error(), StartupFailure::runtime);
  return App(std::move(impl));
}

}  // namespace velmo::shell
