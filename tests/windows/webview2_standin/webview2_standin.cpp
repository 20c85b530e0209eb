// A stand-in WebView2 runtime for testing velmo.exe under Wine, where no WebView2 exists. It
// exports both entry points the shell may use (the loader's and the installed runtime's), builds
// its objects with vtables laid out by slot number here (independently of the shell's own
// declarations, so a slot the shell has in the wrong place shows up as an unexpected call) and
// plays a scene read from scene.txt in the folder named by VELMO_STANDIN_DIR, writing what the
// shell did to log.txt there. Callbacks reach the shell through its own message loop, as the
// runtime's do. It encodes our reading of the runtime's behaviour, not the runtime.
//
// Scene lines (one step each; "run N" makes the following lines apply to the N-th start only):
//   fail-environment HR | fail-environment-call HR | fail-controller HR | fail-response HR
//                                    (from the start: that creation fails with HR)
//   request URI                      a resource request through the shell's filter
//   request-unreadable URI           one whose request object cannot hand out its URI
//   fail-response-now HR             from here on, creating a resource response fails
//   message TEXT | message-from SOURCE TEXT | json TEXT (a message that is not a string)
//   wait TEXT                        until a message posted to the page contains TEXT
//   wait-file NAME                   until the file NAME exists in the scene's folder
//   touch NAME                       makes the (empty) file NAME in the scene's folder
//   navigate URI USER | frame-navigate URI USER | new-window URI USER   (USER: 0 or 1)
//   window                           logs the main window's title, style, sizes and icon
//   sleep MS | close
#include <windows.h>
#include <objidl.h>
#include <shlwapi.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// ---- logging and text ------------------------------------------------------------------------

std::string utf8(const wchar_t* text) {
  // Returns empty for null. Otherwise a first call measures the UTF-8 text including its
  // terminator, so L"abc" gives n = 4 and a 3-byte string, and a second call converts into that
  // string. A failed measurement (n = 0) also gives an empty string.
  if (!text) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  return out;
}

// Uses the same two-call pattern in the other direction. The measured count includes the
// terminating NUL, which the wstring's own terminator already provides, so only n - 1 characters
// are kept.
std::wstring wide(const std::string& text) {
  int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
  std::wstring out(n > 0 ? n - 1 : 0, L'\0');
  if (n > 1) MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, out.data(), n);
  return out;
}

// Allocates the copy with CoTaskMemAlloc and includes its NUL, because COM callers free string
// out-parameters with that allocator. Every string getter below hands its result out through this.
LPWSTR co_string(const std::string& text) {
  std::wstring w = wide(text);
  auto* out = static_cast<LPWSTR>(CoTaskMemAlloc((w.size() + 1) * sizeof(wchar_t)));
  memcpy(out, w.c_str(), (w.size() + 1) * sizeof(wchar_t));
  return out;
}

// Reads VELMO_STANDIN_DIR afresh on each call and uses the current folder when the variable is not
// set.
std::string folder() {
  wchar_t buffer[MAX_PATH * 4];
  DWORD n = GetEnvironmentVariableW(L"VELMO_STANDIN_DIR", buffer, static_cast<DWORD>(std::size(buffer)));
  return n ? utf8(buffer) : std::string(".");
}

// Only ever appended to, so a wait step is met by matching text posted at any earlier point in the
// run, not only after the wait began.
std::vector<std::string> posted;  // every message the shell posted to the page

// Opens, appends and closes log.txt for every line, so the file on disk is complete even when the
// process ends through ExitProcess. Binary mode keeps "\n" from becoming CRLF.
void log_line(const std::string& line) {
  std::ofstream out(std::filesystem::path(wide(folder() + "\\log.txt")), std::ios::app | std::ios::binary);
  out << line << "\n";
}

// CRC-32 as zlib computes it, so the test can compare bodies cheaply.
uint32_t crc32(const std::string& bytes) {
  // Builds the table once, on first use: entry n is byte n shifted through eight steps of the
  // reflected CRC-32 polynomial.
  static const auto table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  // The all-ones start and the final inversion are the conditioning of zlib's variant, so the
  // logged value matches zlib's crc32 of the same body.
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// ---- the scene -------------------------------------------------------------------------------

struct Step {
  // verb is the text before the first space; rest is everything after it and may itself contain
  // spaces.
  std::string verb;
  std::string rest;
};

// Number of this start, one more than the "start" lines already in log.txt; with two earlier
// starts logged it becomes 3.
int run_number = 1;
std::deque<Step> steps;
// Creation failures read from the scene, where S_OK means no failure. Of these, only
// response_failure can change later, through a fail-response-now step.
HRESULT environment_failure = S_OK, environment_call_failure = S_OK, controller_failure = S_OK;
HRESULT response_failure = S_OK;

// Counts the log's earlier "start" lines first, because its own start line is appended only at the
// end.
void load_scene() {
  std::ifstream in(std::filesystem::path(wide(folder() + "\\log.txt")));
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("start ", 0) == 0) ++run_number;
  std::ifstream scene(std::filesystem::path(wide(folder() + "\\scene.txt")));
  // Lines before any "run" line belong to run 1, and each "run N" line applies until the next one.
  int for_run = 1;
  while (std::getline(scene, line)) {
    // Drops a trailing CR so that scenes saved with Windows line endings parse the same way.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    auto space = line.find(' ');
    // A line without a space becomes a verb with an empty rest, which is the form that "close" and
    // "window" take.
    Step step{line.substr(0, space), space == std::string::npos ? "" : line.substr(space + 1)};
    if (step.verb == "run") {
      for_run = std::stoi(step.rest);
      continue;
    }
    // Skips lines meant for other runs, so each start sees only its own steps and failures.
    if (for_run != run_number) continue;
    // The four fail verbs take effect at once instead of being queued. stoul with base 0 also
    // accepts hex, such as 0x80004005.
    if (step.verb == "fail-environment")
      environment_failure = static_cast<HRESULT>(std::stoul(step.rest, nullptr, 0));
    else if (step.verb == "fail-environment-call")
      environment_call_failure = static_cast<HRESULT>(std::stoul(step.rest, nullptr, 0));
    else if (step.verb == "fail-controller")
      controller_failure = static_cast<HRESULT>(std::stoul(step.rest, nullptr, 0));
    else if (step.verb == "fail-response")
      response_failure = static_cast<HRESULT>(std::stoul(step.rest, nullptr, 0));
    else
      steps.push_back(std::move(step));
  }
  // Appended last, and it is this line that later starts count.
  log_line("start run=" + std::to_string(run_number));
}

// ---- delivery through the host's message loop -----------------------------------------------

constexpr UINT kTask = WM_APP + 7;
// Identifier of the 10 ms step timer, which queue_proc tells apart from other WM_TIMER messages.
constexpr UINT_PTR kTimer = 1;
// Message-only window created on the first post. The thread that creates it is the one whose
// message loop later runs the posted tasks and the timer ticks.
HWND queue = nullptr;

LRESULT CALLBACK queue_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

// Hands fn to the window as a heap pointer in lparam, and queue_proc takes ownership of it. A task
// runs when the shell's loop dispatches it, never inside the call that posted it, which gives
// completions their asynchronous order.
void post(std::function<void()> fn) {
  if (!queue) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &queue_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VelmoStandInQueue";
    RegisterClassW(&wc);
    queue = CreateWindowW(L"VelmoStandInQueue", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  }
  PostMessageW(queue, kTask, 0, reinterpret_cast<LPARAM>(new std::function<void()>(std::move(fn))));
}

void tick();

LRESULT CALLBACK queue_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kTask) {
    // Taking the pointer into a unique_ptr frees the function once it has run.
    std::unique_ptr<std::function<void()>> fn(reinterpret_cast<std::function<void()>*>(lparam));
    (*fn)();
    return 0;
  }
  // Each tick of the step timer plays at most one scene step.
  if (message == WM_TIMER && wparam == kTimer) {
    tick();
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

// ---- calling the shell's handlers (its objects: Invoke at slot 3) ---------------------------

void** vtable_of(void* object) { return *static_cast<void***>(object); }
// Slots 1 and 2 of any COM object are AddRef and Release; this and release call them by position
// on the shell's objects.
void add_ref(void* object) { reinterpret_cast<ULONG(STDMETHODCALLTYPE*)(void*)>(vtable_of(object)[1])(object); }
void release(void* object) { reinterpret_cast<ULONG(STDMETHODCALLTYPE*)(void*)>(vtable_of(object)[2])(object); }
template <class... A>
HRESULT invoke(void* handler, A... args) {
  // Calls slot 3 with the handler as first argument, followed by the given arguments. The
  // parameter types come from the call site, so each caller must pass exactly the types the
  // handler's Invoke expects.
  return reinterpret_cast<HRESULT(STDMETHODCALLTYPE*)(void*, A...)>(vtable_of(handler)[3])(handler, args...);
}

// ---- objects with vtables by slot number -----------------------------------------------------

// No C++ virtuals: the vtable pointer is the object's first member, as COM lays it out.
struct Object {
  // Must stay the first member so that an Object* can be passed wherever a COM interface pointer
  // is expected.
  void** vtbl;
  // make returns each object holding one reference, which belongs to its caller.
  std::atomic<ULONG> refs{1};
  // Static string that names the object kind in unexpected-slot log lines.
  const char* name;
  // Set by make to delete through the concrete type, so derived fields such as strings are
  // destroyed too.
  void (*destroy)(Object*);
};

template <size_t I>
HRESULT STDMETHODCALLTYPE unexpected_slot(Object* self) {
  // Logs the object kind and the slot index the shell called but this file does not implement,
  // then returns E_NOTIMPL.
  log_line(std::string("unexpected-slot ") + self->name + " " + std::to_string(I));
  return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE query_interface(Object* self, REFIID, void** out) {
  // The shell asks for nothing else; every object answers for itself.
  *out = self;
  // Takes the reference that QueryInterface promises its caller will release.
  ++self->refs;
  return S_OK;
}
ULONG STDMETHODCALLTYPE object_add_ref(Object* self) { return ++self->refs; }
ULONG STDMETHODCALLTYPE object_release(Object* self) {
  ULONG left = --self->refs;
  // Destroys the object on the last release, and 0 is returned in that case.
  if (left == 0) self->destroy(self);
  return left;
}

template <size_t N>
struct Vtable {
  std::array<void*, N> slots;
  Vtable() {
    // Each slot first gets its own unexpected_slot<I>, and slots 0 to 2 then get the IUnknown
    // methods. Only slots set explicitly afterwards do any real work.
    fill(std::make_index_sequence<N>());
    slots[0] = reinterpret_cast<void*>(&query_interface);
    slots[1] = reinterpret_cast<void*>(&object_add_ref);
    slots[2] = reinterpret_cast<void*>(&object_release);
  }
  template <size_t... I>
  void fill(std::index_sequence<I...>) {
    ((slots[I] = reinterpret_cast<void*>(&unexpected_slot<I>)), ...);
  }
  template <class F>
  Vtable& set(size_t slot, F* fn) {
    // slot must be below N. Returning *this lets the set calls chain.
    slots[slot] = reinterpret_cast<void*>(fn);
    return *this;
  }
};

template <class T, size_t N>
T* make(Vtable<N>& vtable, const char* name) {
  auto* object = new T;
  // Every vtable is a function-local static, so the table a new object points at outlives the
  // object.
  object->vtbl = vtable.slots.data();
  object->name = name;
  object->destroy = [](Object* o) { delete static_cast<T*>(o); };
  return object;
}

// Declares a slot function that takes self first and then the listed parameters. ##__VA_ARGS__
// drops the comma when there are none, as for controller_close.
#define SLOT(type, name, ...) HRESULT STDMETHODCALLTYPE name([[maybe_unused]] type* self, ##__VA_ARGS__)

// Response: only held.
struct Response : Object {
  // Filled by environment_response and read back when a request's answer is logged.
  std::string body;
  int status = 0;
  std::string reason, headers;
};
Vtable<10>& response_vtable() {
  // All slots past IUnknown log as unexpected, since the shell only hands responses back.
  static Vtable<10> v;
  return v;
}

struct Environment;
struct WebView;
Environment* the_environment = nullptr;
WebView* the_view = nullptr;
// Recorded when the shell asks for a controller; the window step, the label and the close step all
// use it.
HWND parent_window = nullptr;

struct Environment : Object {};
struct Controller : Object {};
struct Settings : Object {};

struct WebView : Object {
  std::string source;
  // Each handler field holds the handler last registered for that event, with a reference taken.
  // While a field is null, the matching step still logs its result.
  void* navigation_handler = nullptr;
  void* frame_navigation_handler = nullptr;
  void* message_handler = nullptr;
  void* new_window_handler = nullptr;
  void* resource_handler = nullptr;
  // Set by the first navigate, which also starts the step timer.
  bool started = false;
};

// ---- settings (21 slots, setters at even positions 4..20) ------------------------------------

template <size_t Slot>
HRESULT STDMETHODCALLTYPE put_setting(Settings*, BOOL value) {
  static constexpr const char* names[] = {
      "IsScriptEnabled",       "IsWebMessageEnabled",  "AreDefaultScriptDialogsEnabled",
      "IsStatusBarEnabled",    "AreDevToolsEnabled",   "AreDefaultContextMenusEnabled",
      "AreHostObjectsAllowed", "IsZoomControlEnabled", "IsBuiltInErrorPageEnabled"};
  // The setter slot maps to its name by (Slot - 4) / 2, so slot 4 is IsScriptEnabled and slot 20
  // is IsBuiltInErrorPageEnabled.
  log_line(std::string("setting ") + names[(Slot - 4) / 2] + "=" + (value ? "1" : "0"));
  return S_OK;
}
Vtable<21>& settings_vtable() {
  // Odd slots from 5 to 19 keep their unexpected_slot entries.
  static Vtable<21> v = [] {
    Vtable<21> t;
    t.set(4, &put_setting<4>).set(6, &put_setting<6>).set(8, &put_setting<8>).set(10, &put_setting<10>);
    t.set(12, &put_setting<12>).set(14, &put_setting<14>).set(16, &put_setting<16>).set(18, &put_setting<18>);
    t.set(20, &put_setting<20>);
    return t;
  }();
  return v;
}

// ---- event arguments -------------------------------------------------------------------------

struct Deferral : Object {};
// Completing a deferral does nothing, because a response is read as soon as the handler returns.
SLOT(Deferral, deferral_complete) { return S_OK; }
Vtable<4>& deferral_vtable() {
  static Vtable<4> v = [] {
    Vtable<4> t;
    t.set(3, &deferral_complete);
    return t;
  }();
  return v;
}

struct Request : Object {
  std::string uri;
  bool unreadable = false;
};
SLOT(Request, request_uri, LPWSTR* out) {
  // Hands out null with E_FAIL, which sends the shell down its path for a URI that cannot be read.
  if (self->unreadable) {
    *out = nullptr;
    return E_FAIL;
  }
  *out = co_string(self->uri);
  return S_OK;
}
SLOT(Request, request_method, LPWSTR* out) {
  *out = co_string("GET");
  return S_OK;
}
Vtable<10>& request_vtable() {
  static Vtable<10> v = [] {
    Vtable<10> t;
    t.set(3, &request_uri).set(5, &request_method);
    return t;
  }();
  return v;
}

struct ResourceArgs : Object {
  Request* request = nullptr;
  Response* response = nullptr;
};
SLOT(ResourceArgs, resource_get_request, void** out) {
  // Adds a reference for the caller, as COM out-parameters require.
  add_ref(self->request);
  *out = self->request;
  return S_OK;
}
SLOT(ResourceArgs, resource_put_response, void* response) {
  // References the new response before releasing the old one, so setting the same response twice
  // keeps it alive. Passing null clears it.
  if (response) add_ref(response);
  if (self->response) release(self->response);
  self->response = static_cast<Response*>(response);
  return S_OK;
}
SLOT(ResourceArgs, resource_deferral, void** out) {
  *out = make<Deferral>(deferral_vtable(), "deferral");
  return S_OK;
}
SLOT(ResourceArgs, resource_context, int* out) {
  *out = 0;
  return S_OK;
}
Vtable<8>& resource_args_vtable() {
  static Vtable<8> v = [] {
    Vtable<8> t;
    t.set(3, &resource_get_request).set(5, &resource_put_response).set(6, &resource_deferral).set(7, &resource_context);
    return t;
  }();
  return v;
}

struct MessageArgs : Object {
  std::string source, text;
  bool is_string = true;
};
SLOT(MessageArgs, message_source, LPWSTR* out) {
  *out = co_string(self->source);
  return S_OK;
}
SLOT(MessageArgs, message_json, LPWSTR* out) {
  // A string message reads back as its JSON text.
  if (!self->is_string) {
    *out = co_string(self->text);
    return S_OK;
  }
  // Quotes the text and escapes only '"' and '\\', so a"b reads back as "a\"b". A json message
  // returns its text unchanged.
  std::string quoted = "\"";
  for (char c : self->text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  *out = co_string(quoted + "\"");
  return S_OK;
}
SLOT(MessageArgs, message_string, LPWSTR* out) {
  // Fails with E_INVALIDARG and a null string for a json message, so the shell reaches its
  // handling of non-string messages.
  if (!self->is_string) {
    *out = nullptr;
    return E_INVALIDARG;
  }
  *out = co_string(self->text);
  return S_OK;
}
Vtable<6>& message_args_vtable() {
  static Vtable<6> v = [] {
    Vtable<6> t;
    t.set(3, &message_source).set(4, &message_json).set(5, &message_string);
    return t;
  }();
  return v;
}

struct NavigationArgs : Object {
  std::string uri;
  BOOL user = FALSE;
  // Records what the handler passed to slot 8, for the log line.
  BOOL cancel = FALSE;
};
SLOT(NavigationArgs, navigation_uri, LPWSTR* out) {
  *out = co_string(self->uri);
  return S_OK;
}
SLOT(NavigationArgs, navigation_user, BOOL* out) {
  *out = self->user;
  return S_OK;
}
SLOT(NavigationArgs, navigation_redirected, BOOL* out) {
  *out = FALSE;
  return S_OK;
}
SLOT(NavigationArgs, navigation_cancel, BOOL cancel) {
  self->cancel = cancel;
  return S_OK;
}
Vtable<10>& navigation_args_vtable() {
  static Vtable<10> v = [] {
    Vtable<10> t;
    t.set(3, &navigation_uri).set(4, &navigation_user).set(5, &navigation_redirected).set(8, &navigation_cancel);
    return t;
  }();
  return v;
}

struct NewWindowArgs : Object {
  std::string uri;
  BOOL user = FALSE;
  BOOL handled = FALSE;
};
SLOT(NewWindowArgs, new_window_uri, LPWSTR* out) {
  *out = co_string(self->uri);
  return S_OK;
}
SLOT(NewWindowArgs, new_window_handled, BOOL handled) {
  // Records what the handler passed to slot 6, for the log line.
  self->handled = handled;
  return S_OK;
}
SLOT(NewWindowArgs, new_window_user, BOOL* out) {
  *out = self->user;
  return S_OK;
}
Vtable<11>& new_window_args_vtable() {
  static Vtable<11> v = [] {
    Vtable<11> t;
    t.set(3, &new_window_uri).set(6, &new_window_handled).set(8, &new_window_user);
    return t;
  }();
  return v;
}

// ---- playing the steps -----------------------------------------------------------------------

int waited_ticks = 0;
constexpr int kWaitTicks = 6000;  // 60 s at 10 ms

void navigation(void* handler, const std::string& uri, BOOL user, const char* what) {
  // The args object outlives the handler call so that its cancel flag can be logged, and make's
  // reference is dropped afterwards. With no handler registered, the line shows cancel=0.
  auto* args = make<NavigationArgs>(navigation_args_vtable(), "navigation-args");
  args->uri = uri;
  args->user = user;
  if (handler) invoke(handler, static_cast<void*>(the_view), static_cast<void*>(args));
  log_line(std::string(what) + " " + uri + " cancel=" + (args->cancel ? "1" : "0"));
  release(args);
}

void deliver_message(const std::string& source, const std::string& text, bool is_string) {
  // Nothing is logged here; the shell's reaction appears in what it posts back.
  auto* args = make<MessageArgs>(message_args_vtable(), "message-args");
  args->source = source;
  args->text = text;
  args->is_string = is_string;
  if (the_view->message_handler)
    invoke(the_view->message_handler, static_cast<void*>(the_view), static_cast<void*>(args));
  release(args);
}

void resource_request(const std::string& uri, bool unreadable) {
  // Invokes the shell's filter handler, then logs the response it set, or "none". Both make
  // references are dropped at the end, args first and request second.
  auto* request = make<Request>(request_vtable(), "request");
  request->uri = uri;
  request->unreadable = unreadable;
  auto* args = make<ResourceArgs>(resource_args_vtable(), "resource-args");
  args->request = request;
  if (the_view->resource_handler)
    invoke(the_view->resource_handler, static_cast<void*>(the_view), static_cast<void*>(args));
  if (!args->response) {
    log_line("response " + uri + " none");
  } else {
    const Response* r = args->response;
    // Eight hex digits plus the NUL fit in the buffer.
    char hash[12];
    snprintf(hash, sizeof hash, "%08lx", static_cast<unsigned long>(crc32(r->body)));
    log_line("response " + uri + " status=" + std::to_string(r->status) + " reason=" + r->reason +
             " size=" + std::to_string(r->body.size()) + " crc=" + hash + " headers=" + r->headers);
  }
  release(args);
  release(request);
}

void log_window() {
  HWND w = parent_window;
  wchar_t title[256] = {};
  GetWindowTextW(w, title, 256);
  const LONG style = GetWindowLongW(w, GWL_STYLE);
  RECT client{};
  GetClientRect(w, &client);
  MINMAXINFO info{};
  // The shell's window procedure fills the zeroed structure.
  SendMessageW(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  RECT frame{0, 0, 0, 0};
  // Expanding an empty rectangle by the frame gives, for example, (-8, -31, 8, 8): that is 16 wide
  // and 39 high, which is subtracted from the minimum track size to give the minimum client size.
  AdjustWindowRectEx(&frame, static_cast<DWORD>(style), FALSE, static_cast<DWORD>(GetWindowLongW(w, GWL_EXSTYLE)));
  const auto big = reinterpret_cast<HICON>(SendMessageW(w, WM_GETICON, ICON_BIG, 0));
  ICONINFO icon{};
  BITMAP bitmap{};
  // GetIconInfo hands out bitmaps that the caller owns, so they are deleted once the colour
  // bitmap's size is read. Without a big icon the size logs as 0x0.
  if (big && GetIconInfo(big, &icon)) {
    GetObjectW(icon.hbmColor, sizeof bitmap, &bitmap);
    DeleteObject(icon.hbmColor);
    DeleteObject(icon.hbmMask);
  }
  std::ostringstream line;
  line << "window title=" << utf8(title) << " visible=" << (IsWindowVisible(w) ? 1 : 0)
       << " resizable=" << ((style & WS_THICKFRAME) ? 1 : 0) << " maximizable=" << ((style & WS_MAXIMIZEBOX) ? 1 : 0)
       << " minimizable=" << ((style & WS_MINIMIZEBOX) ? 1 : 0) << " client=" << client.right << "x" << client.bottom
       << " min-client=" << (info.ptMinTrackSize.x - (frame.right - frame.left)) << "x"
       << (info.ptMinTrackSize.y - (frame.bottom - frame.top)) << " icon=" << bitmap.bmWidth << "x" << bitmap.bmHeight
       << " dpi-awareness=" << static_cast<int>(GetAwarenessFromDpiAwarenessContext(GetThreadDpiAwarenessContext()));
  log_line(line.str());
}

// One step per tick; a wait holds the queue until its text has been posted.
void tick() {
  // Once the steps run out, each tick returns at once.
  if (steps.empty()) return;
  // Copied rather than referenced, because wait-file pops the step and may push it back.
  Step step = steps.front();
  if (step.verb == "wait") {
    for (const auto& p : posted)
      if (p.find(step.rest) != std::string::npos) {
        steps.pop_front();
        waited_ticks = 0;
        return;
      }
    // After 6000 ticks without a match, the step logs a timeout and exits with code 3, so the test
    // sees a failure instead of hanging.
    if (++waited_ticks > kWaitTicks) {
      log_line("timeout waiting for " + step.rest);
      ExitProcess(3);
    }
    return;
  }
  steps.pop_front();
  auto split = [](const std::string& text) {
    auto space = text.rfind(' ');
    // Splits at the last space, so "page.html 1" gives ("page.html", TRUE); any value other than
    // "1" gives FALSE.
    return std::pair{text.substr(0, space), text.substr(space + 1) == "1" ? TRUE : FALSE};
  };
  if (step.verb == "request" || step.verb == "request-unreadable") {
    resource_request(step.rest, step.verb == "request-unreadable");
  } else if (step.verb == "fail-response-now") {
    // Affects only responses created after this step.
    response_failure = static_cast<HRESULT>(std::stoul(step.rest, nullptr, 0));
  } else if (step.verb == "message") {
    deliver_message(the_view->source, step.rest, true);
  } else if (step.verb == "message-from") {
    auto space = step.rest.find(' ');
    // The source runs up to the first space, and the message text may itself contain spaces.
    deliver_message(step.rest.substr(0, space), step.rest.substr(space + 1), true);
  } else if (step.verb == "json") {
    deliver_message(the_view->source, step.rest, false);
  } else if (step.verb == "navigate") {
    auto [uri, user] = split(step.rest);
    navigation(the_view->navigation_handler, uri, user, "navigation");
  } else if (step.verb == "frame-navigate") {
    auto [uri, user] = split(step.rest);
    navigation(the_view->frame_navigation_handler, uri, user, "frame-navigation");
  } else if (step.verb == "new-window") {
    auto [uri, user] = split(step.rest);
    auto* args = make<NewWindowArgs>(new_window_args_vtable(), "new-window-args");
    args->uri = uri;
    args->user = user;
    if (the_view->new_window_handler)
      invoke(the_view->new_window_handler, static_cast<void*>(the_view), static_cast<void*>(args));
    log_line("new-window " + uri + " handled=" + (args->handled ? "1" : "0"));
    release(args);
  } else if (step.verb == "window") {
    log_window();
  } else if (step.verb == "wait-file") {
    // While the file is missing, the step goes back to the front and is checked again on the next
    // tick, under the same timeout as a wait.
    if (GetFileAttributesW(wide(folder() + "\\" + step.rest).c_str()) == INVALID_FILE_ATTRIBUTES) {
      if (++waited_ticks > kWaitTicks) {
        log_line("timeout waiting for " + step.rest);
        ExitProcess(3);
      }
      steps.push_front(step);
      return;
    }
    waited_ticks = 0;
  } else if (step.verb == "touch") {
    // Constructing and dropping a stream creates an empty file, truncating any existing one.
    std::ofstream(std::filesystem::path(wide(folder() + "\\" + step.rest)));
    log_line("touched " + step.rest);
  } else if (step.verb == "sleep") {
    // Blocks the shell's own thread, so nothing else on its message loop runs during the sleep.
    Sleep(static_cast<DWORD>(std::stoi(step.rest)));
  } else if (step.verb == "close") {
    log_line("closing");
    // Posted, not sent, so the shell closes through its normal WM_CLOSE handling once this tick
    // returns.
    PostMessageW(parent_window, WM_CLOSE, 0, 0);
  } else {
    // An unknown verb is logged and skipped, and play goes on with the next step.
    log_line("unknown step " + step.verb);
  }
}

// ---- web view (61 slots) ---------------------------------------------------------------------

SLOT(WebView, view_settings, void** out) {
  *out = make<Settings>(settings_vtable(), "settings");
  // Creates a new settings object on each call, owned by the caller.
  return S_OK;
}
SLOT(WebView, view_source, LPWSTR* out) {
  *out = co_string(self->source);
  return S_OK;
}
SLOT(WebView, view_navigate, LPCWSTR uri) {
  // The recorded URI is what slot 4 returns and what plain message steps use as their source.
  self->source = utf8(uri);
  log_line("navigate " + self->source);
  // Only the first navigation starts the timer. The queue window already exists by then, because
  // the environment's completion was posted through it.
  if (!self->started) {
    self->started = true;
    SetTimer(queue, kTimer, 10, nullptr);
  }
  return S_OK;
}
SLOT(WebView, view_add_navigation, void* handler, int64_t* token) {
  add_ref(handler);
  self->navigation_handler = handler;
  *token = 1;
  return S_OK;
}
SLOT(WebView, view_add_frame_navigation, void* handler, int64_t* token) {
  add_ref(handler);
  self->frame_navigation_handler = handler;
  *token = 2;
  return S_OK;
}
SLOT(WebView, view_add_script, LPCWSTR script, void* handler) {
  const std::string text = utf8(script);
  // Logs only the script's size and whether it mentions the marker. The completion then arrives
  // later with S_OK and the id "script-1", and the handler's reference is held until then.
  log_line("script size=" + std::to_string(text.size()) +
           " defines-global=" + (text.find("__VELMO_IPC__") != std::string::npos ? "1" : "0"));
  add_ref(handler);
  post([handler] {
    log_line("script-added");
    invoke(handler, S_OK, static_cast<LPCWSTR>(L"script-1"));
    release(handler);
  });
  return S_OK;
}
SLOT(WebView, view_post_json, LPCWSTR json) {
  const std::string text = utf8(json);
  // Kept for wait steps as well as logged.
  posted.push_back(text);
  log_line("post " + text);
  return S_OK;
}
SLOT(WebView, view_post_string, LPCWSTR text) {
  posted.push_back(utf8(text));
  log_line("post-string " + utf8(text));
  return S_OK;
}
SLOT(WebView, view_add_message, void* handler, int64_t* token) {
  add_ref(handler);
  self->message_handler = handler;
  *token = 3;
  return S_OK;
}
SLOT(WebView, view_add_new_window, void* handler, int64_t* token) {
  add_ref(handler);
  self->new_window_handler = handler;
  *token = 4;
  return S_OK;
}
SLOT(WebView, view_add_resource, void* handler, int64_t* token) {
  add_ref(handler);
  self->resource_handler = handler;
  *token = 5;
  return S_OK;
}
SLOT(WebView, view_add_filter, LPCWSTR pattern, int context) {
  // Only logs the filter. Resource steps reach the handler whatever filters were added.
  log_line("filter " + utf8(pattern) + " context=" + std::to_string(context));
  return S_OK;
}
Vtable<61>& view_vtable() {
  static Vtable<61> v = [] {
    Vtable<61> t;
    // Any slot not listed here logs as unexpected, so a call the shell makes at a wrong position
    // shows up in log.txt.
    t.set(3, &view_settings).set(4, &view_source).set(5, &view_navigate).set(7, &view_add_navigation);
    t.set(17, &view_add_frame_navigation).set(27, &view_add_script).set(32, &view_post_json);
    t.set(33, &view_post_string).set(34, &view_add_message).set(44, &view_add_new_window);
    t.set(55, &view_add_resource).set(57, &view_add_filter);
    return t;
  }();
  return v;
}

// ---- controller (26 slots) -------------------------------------------------------------------

HWND label = nullptr;  // where the page would be drawn, so a screenshot shows the web view's place

SLOT(Controller, controller_visible, BOOL visible) {
  log_line(std::string("visible ") + (visible ? "1" : "0"));
  // The first visible call made while the parent is known creates a static child window covering
  // the parent's client area; later calls only log.
  if (visible && !label && parent_window) {
    RECT client{};
    GetClientRect(parent_window, &client);
    label = CreateWindowExW(
        0, L"STATIC", L"WebView2 stand-in: the page is served and answered, but not drawn (no WebView2 under Wine)",
        WS_CHILD | WS_VISIBLE | SS_CENTER | SS_CENTERIMAGE, 0, 0, client.right, client.bottom, parent_window, nullptr,
        GetModuleHandleW(nullptr), nullptr);
  }
  return S_OK;
}
SLOT(Controller, controller_bounds, RECT bounds) {
  // Keeps the label over the area the shell gives the web view, if the label exists.
  if (label) MoveWindow(label, bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top, TRUE);
  log_line("bounds " + std::to_string(bounds.right - bounds.left) + "x" + std::to_string(bounds.bottom - bounds.top));
  return S_OK;
}
SLOT(Controller, controller_focus, int reason) {
  log_line("focus reason=" + std::to_string(reason));
  return S_OK;
}
SLOT(Controller, controller_close) {
  log_line("controller-close");
  return S_OK;
}
SLOT(Controller, controller_view, void** out) {
  // Creates the single web view on the first request. The global keeps make's reference, and each
  // caller receives a reference of its own.
  if (!the_view) {
    the_view = make<WebView>(view_vtable(), "webview");
  }
  add_ref(the_view);
  *out = the_view;
  return S_OK;
}
Vtable<26>& controller_vtable() {
  static Vtable<26> v = [] {
    Vtable<26> t;
    t.set(4, &controller_visible).set(6, &controller_bounds).set(12, &controller_focus).set(24, &controller_close);
    t.set(25, &controller_view);
    return t;
  }();
  return v;
}

// ---- environment (8 slots) -------------------------------------------------------------------

SLOT(Environment, environment_controller, HWND parent, void* handler) {
  // Records the parent before the completion and logs whether the parent is already visible at
  // this point.
  parent_window = parent;
  log_line(std::string("controller parent-visible=") + (IsWindowVisible(parent) ? "1" : "0"));
  add_ref(handler);
  post([handler] {
    // On a scene failure the handler receives that HRESULT and null. Otherwise the handler takes
    // its own reference to the controller, and make's reference is dropped.
    if (FAILED(controller_failure)) {
      invoke(handler, controller_failure, static_cast<void*>(nullptr));
    } else {
      auto* controller = make<Controller>(controller_vtable(), "controller");
      invoke(handler, S_OK, static_cast<void*>(controller));
      release(controller);
    }
    release(handler);
  });
  return S_OK;
}
SLOT(Environment, environment_response, IStream* content, int status, LPCWSTR reason, LPCWSTR headers, void** out) {
  // Reads response_failure at the time of the call, so a fail-response-now step affects every
  // later creation. On failure, out is set to null and that HRESULT is returned.
  if (FAILED(response_failure)) {
    *out = nullptr;
    return response_failure;
  }
  auto* response = make<Response>(response_vtable(), "response");
  response->status = status;
  response->reason = utf8(reason);
  response->headers = utf8(headers);
  if (content) {
    // Reads the body in 64 KiB chunks on the stack, stopping at a failed Read or at zero bytes
    // read.
    char buffer[65536];
    ULONG read = 0;
    while (SUCCEEDED(content->Read(buffer, sizeof buffer, &read)) && read > 0) response->body.append(buffer, read);
  }
  *out = response;
  return S_OK;
}
SLOT(Environment, environment_version, LPWSTR* out) {
  *out = co_string("stand-in");
  return S_OK;
}
Vtable<8>& environment_vtable() {
  static Vtable<8> v = [] {
    Vtable<8> t;
    t.set(3, &environment_controller).set(4, &environment_response).set(5, &environment_version);
    return t;
  }();
  return v;
}

HRESULT start_environment(const char* entry, PCWSTR user_data, void* handler) {
  // Loads the scene on every entry, so each start logs its run number first.
  load_scene();
  HMODULE self = nullptr;
  // Finds this DLL from an address inside it, so the log names the file that was actually loaded
  // rather than the executable.
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&start_environment), &self);
  wchar_t module[MAX_PATH * 4] = {};
  GetModuleFileNameW(self, module, static_cast<DWORD>(std::size(module)));
  log_line(std::string("entry ") + entry + " module=" + utf8(module) + " user-data=" + utf8(user_data));
  // A call failure is returned synchronously, before the handler is referenced or anything is
  // posted; environment_failure instead arrives through the handler.
  if (FAILED(environment_call_failure)) return environment_call_failure;
  add_ref(handler);
  post([handler] {
    if (FAILED(environment_failure)) {
      invoke(handler, environment_failure, static_cast<void*>(nullptr));
    } else {
      // Kept in a global while the handler receives the pointer; the handler must take its own
      // reference if it keeps it.
      the_environment = make<Environment>(environment_vtable(), "environment");
      invoke(handler, S_OK, static_cast<void*>(the_environment));
    }
    release(handler);
  });
  return S_OK;
}

}  // namespace

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE
    CreateCoreWebView2EnvironmentWithOptions(PCWSTR browser_folder, PCWSTR user_data, IUnknown* options,
                                             void* handler) {
  (void)browser_folder;
  (void)options;
  // The loader's entry point; the browser folder and the options are not used.
  return start_environment("loader", user_data, handler);
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE
    CreateWebViewEnvironmentWithOptionsInternal(bool, int runtime_kind, PCWSTR user_data, IUnknown* options,
                                                void* handler) {
  (void)options;
  // The installed runtime's entry point. Its leading bool is unused, and a runtime_kind of 0 is
  // logged as "installed", any other value as "other".
  return start_environment(runtime_kind == 0 ? "installed" : "other", user_data, handler);
}
