/*
 * Gives the shell typed access to WebView2 objects by treating each runtime pointer as one of
 * these abstract structs. A call to a named method goes through the vtable entry at that method's
 * declared position, so declaration order is the whole contract and the names matter only to the
 * calling code. The handler structs are the other direction: Handler in com.hpp implements them,
 * answering QueryInterface for IUnknown and the identifier it is given. The two entry-point types
 * are what Runtime stores, and try_module picks between them by comparing export names.
 */
#pragma once
// The WebView2 COM interfaces the Windows shell calls, declared here from their identifiers and
// vtable positions alone. Only the slots Velmo calls have names and argument types; every other
// slot is a placeholder that only keeps the positions right (its body is never reached through
// the runtime's objects, and gives stand-in implementations a default). Slots 0-2 are IUnknown's.
#include <windows.h>
#include <objidl.h>
#include <unknwn.h>

#include <cstdint>

namespace velmo::shell::win::wv2 {

// Filled through the token out-parameter of each add_ method below.
struct EventToken {
  int64_t value;
};

// A placeholder for a vtable slot Velmo never calls.
#define VELMO_WV2_SLOT(n) \
  virtual HRESULT STDMETHODCALLTYPE unused_slot_##n() { return E_NOTIMPL; }

// Forward declarations let the handler and interface declarations name each other before they are
// defined.
struct Environment;
struct Controller;
struct WebView;
struct Settings;
struct WebResourceRequestedArgs;
struct WebResourceRequest;
struct WebResourceResponse;
struct WebMessageReceivedArgs;
struct NavigationStartingArgs;
struct NewWindowRequestedArgs;
struct Deferral;

// Handlers are Velmo's own objects; Invoke is slot 3.
struct EnvironmentCompletedHandler : IUnknown {
  // A pure virtual after IUnknown's three methods lands in slot 3. Handler overrides it with the
  // matching parameter list, e.g. Handler<EnvironmentCompletedHandler, HRESULT, Environment*> for
  // this one.
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, Environment* environment) = 0;
};
struct ControllerCompletedHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, Controller* controller) = 0;
};
struct WebResourceRequestedHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(WebView* sender, WebResourceRequestedArgs* args) = 0;
};
struct WebMessageReceivedHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(WebView* sender, WebMessageReceivedArgs* args) = 0;
};
struct NavigationStartingHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(WebView* sender, NavigationStartingArgs* args) = 0;
};
struct NewWindowRequestedHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(WebView* sender, NewWindowRequestedArgs* args) = 0;
};
struct AddScriptCompletedHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, LPCWSTR id) = 0;
};

// Controller creation is slot 3, response creation 4, browser version 5, and placeholders 6 and 7
// bring the count to 8.
struct Environment : IUnknown {  // 8 slots
  virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(HWND parent, ControllerCompletedHandler* handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason,
                                                              LPCWSTR headers, WebResourceResponse** response) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* version) = 0;
  // The number in a placeholder only makes its method name unique; position comes from declaration
  // order alone. Adding or removing a placeholder line shifts every later named method onto a
  // different runtime method, with no compile error.
  VELMO_WV2_SLOT(6)
  VELMO_WV2_SLOT(7)
};

// Named slots: put_IsVisible 4, put_Bounds 6, MoveFocus 12, Close 24, get_CoreWebView2 25; the
// rest are placeholders.
struct Controller : IUnknown {  // 26 slots
  VELMO_WV2_SLOT(3)
  virtual HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) = 0;
  VELMO_WV2_SLOT(5)
  virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) = 0;
  VELMO_WV2_SLOT(7)
  VELMO_WV2_SLOT(8)
  VELMO_WV2_SLOT(9)
  VELMO_WV2_SLOT(10)
  VELMO_WV2_SLOT(11)
  virtual HRESULT STDMETHODCALLTYPE MoveFocus(int reason) = 0;  // 0: programmatic
  VELMO_WV2_SLOT(13)
  VELMO_WV2_SLOT(14)
  VELMO_WV2_SLOT(15)
  VELMO_WV2_SLOT(16)
  VELMO_WV2_SLOT(17)
  VELMO_WV2_SLOT(18)
  VELMO_WV2_SLOT(19)
  VELMO_WV2_SLOT(20)
  VELMO_WV2_SLOT(21)
  VELMO_WV2_SLOT(22)
  VELMO_WV2_SLOT(23)
  virtual HRESULT STDMETHODCALLTYPE Close() = 0;
  // As the last declared method, at slot 25, this one fixes the total at 26.
  virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(WebView** webview) = 0;
};

// Named slots: get_Settings 3, get_Source 4, Navigate 5, add_NavigationStarting 7,
// add_FrameNavigationStarting 17, AddScriptToExecuteOnDocumentCreated 27, PostWebMessageAsJson 32,
// PostWebMessageAsString 33, add_WebMessageReceived 34, add_NewWindowRequested 44,
// add_WebResourceRequested 55, AddWebResourceRequestedFilter 57. Placeholders fill the gaps up to
// slot 60.
struct WebView : IUnknown {  // 61 slots
  virtual HRESULT STDMETHODCALLTYPE get_Settings(Settings** settings) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) = 0;
  virtual HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) = 0;
  VELMO_WV2_SLOT(6)
  virtual HRESULT STDMETHODCALLTYPE add_NavigationStarting(NavigationStartingHandler* handler, EventToken* token) = 0;
  VELMO_WV2_SLOT(8)
  VELMO_WV2_SLOT(9)
  VELMO_WV2_SLOT(10)
  VELMO_WV2_SLOT(11)
  VELMO_WV2_SLOT(12)
  VELMO_WV2_SLOT(13)
  VELMO_WV2_SLOT(14)
  VELMO_WV2_SLOT(15)
  VELMO_WV2_SLOT(16)
  virtual HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(NavigationStartingHandler* handler,
                                                                EventToken* token) = 0;
  // add_FrameNavigationStarting at slot 17 takes the same handler type as add_NavigationStarting,
  // so one Handler can serve both events.
  VELMO_WV2_SLOT(18)
  VELMO_WV2_SLOT(19)
  VELMO_WV2_SLOT(20)
  VELMO_WV2_SLOT(21)
  VELMO_WV2_SLOT(22)
  VELMO_WV2_SLOT(23)
  VELMO_WV2_SLOT(24)
  VELMO_WV2_SLOT(25)
  VELMO_WV2_SLOT(26)
  virtual HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(LPCWSTR script,
                                                                        AddScriptCompletedHandler* handler) = 0;
  VELMO_WV2_SLOT(28)
  VELMO_WV2_SLOT(29)
  VELMO_WV2_SLOT(30)
  VELMO_WV2_SLOT(31)
  virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) = 0;
  // The two posting methods sit at slots 32 and 33, directly before add_WebMessageReceived at 34.
  virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR text) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_WebMessageReceived(WebMessageReceivedHandler* handler, EventToken* token) = 0;
  VELMO_WV2_SLOT(35)
  VELMO_WV2_SLOT(36)
  VELMO_WV2_SLOT(37)
  VELMO_WV2_SLOT(38)
  VELMO_WV2_SLOT(39)
  VELMO_WV2_SLOT(40)
  VELMO_WV2_SLOT(41)
  VELMO_WV2_SLOT(42)
  VELMO_WV2_SLOT(43)
  virtual HRESULT STDMETHODCALLTYPE add_NewWindowRequested(NewWindowRequestedHandler* handler, EventToken* token) = 0;
  VELMO_WV2_SLOT(45)
  VELMO_WV2_SLOT(46)
  VELMO_WV2_SLOT(47)
  VELMO_WV2_SLOT(48)
  VELMO_WV2_SLOT(49)
  VELMO_WV2_SLOT(50)
  VELMO_WV2_SLOT(51)
  VELMO_WV2_SLOT(52)
  VELMO_WV2_SLOT(53)
  VELMO_WV2_SLOT(54)
  virtual HRESULT STDMETHODCALLTYPE add_WebResourceRequested(WebResourceRequestedHandler* handler,
                                                             EventToken* token) = 0;
  VELMO_WV2_SLOT(56)
  virtual HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR pattern, int context) = 0;  // 0: all
  VELMO_WV2_SLOT(58)
  VELMO_WV2_SLOT(59)
  VELMO_WV2_SLOT(60)
};

// Placeholders take the odd slots 3 to 19 and the nine setters the even slots 4 to 20.
struct Settings : IUnknown {  // 21 slots: a getter before each setter
  VELMO_WV2_SLOT(3)
  virtual HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL) = 0;
  VELMO_WV2_SLOT(5)
  virtual HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL) = 0;
  VELMO_WV2_SLOT(7)
  virtual HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL) = 0;
  VELMO_WV2_SLOT(9)
  virtual HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL) = 0;
  VELMO_WV2_SLOT(11)
  virtual HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL) = 0;
  VELMO_WV2_SLOT(13)
  virtual HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL) = 0;
  VELMO_WV2_SLOT(15)
  virtual HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL) = 0;
  VELMO_WV2_SLOT(17)
  virtual HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL) = 0;
  VELMO_WV2_SLOT(19)
  virtual HRESULT STDMETHODCALLTYPE put_IsBuiltInErrorPageEnabled(BOOL) = 0;
};

// Named slots: get_Request 3, put_Response 5, GetDeferral 6, get_ResourceContext 7.
struct WebResourceRequestedArgs : IUnknown {  // 8 slots
  virtual HRESULT STDMETHODCALLTYPE get_Request(WebResourceRequest** request) = 0;
  VELMO_WV2_SLOT(4)
  virtual HRESULT STDMETHODCALLTYPE put_Response(WebResourceResponse* response) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDeferral(Deferral** deferral) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ResourceContext(int* context) = 0;
};

// get_Uri is slot 3 and get_Method slot 5; placeholders continue to slot 9.
struct WebResourceRequest : IUnknown {  // 10 slots
  virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
  VELMO_WV2_SLOT(4)
  virtual HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) = 0;
  VELMO_WV2_SLOT(6)
  VELMO_WV2_SLOT(7)
  VELMO_WV2_SLOT(8)
  VELMO_WV2_SLOT(9)
};

// Objects of this type are only received from Environment::CreateWebResourceResponse and passed to
// WebResourceRequestedArgs::put_Response, so only the slot count is kept.
struct WebResourceResponse : IUnknown {  // 10 slots, none called: only handed back
  VELMO_WV2_SLOT(3)
  VELMO_WV2_SLOT(4)
  VELMO_WV2_SLOT(5)
  VELMO_WV2_SLOT(6)
  VELMO_WV2_SLOT(7)
  VELMO_WV2_SLOT(8)
  VELMO_WV2_SLOT(9)
};

// The three named methods fill slots 3 to 5, so no placeholder is needed.
struct WebMessageReceivedArgs : IUnknown {  // 6 slots
  virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) = 0;
  virtual HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* text) = 0;
};

// get_Uri 3, get_IsUserInitiated 4 and get_IsRedirected 5 are named; put_Cancel follows two
// placeholders at slot 8.
struct NavigationStartingArgs : IUnknown {  // 10 slots
  virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* user) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* redirected) = 0;
  VELMO_WV2_SLOT(6)
  VELMO_WV2_SLOT(7)
  virtual HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) = 0;
  VELMO_WV2_SLOT(9)
};

// Named slots: get_Uri 3, put_Handled 6, get_IsUserInitiated 8; placeholders run to slot 10.
struct NewWindowRequestedArgs : IUnknown {  // 11 slots
  virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
  VELMO_WV2_SLOT(4)
  VELMO_WV2_SLOT(5)
  virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;
  VELMO_WV2_SLOT(7)
  virtual HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* user) = 0;
  VELMO_WV2_SLOT(9)
  VELMO_WV2_SLOT(10)
};

// Complete is the only method after IUnknown's, at slot 3.
struct Deferral : IUnknown {  // 4 slots
  virtual HRESULT STDMETHODCALLTYPE Complete() = 0;
};

#undef VELMO_WV2_SLOT

// Interface identifiers.
inline constexpr GUID kIidEnvironment{0xb96d755e, 0x0319, 0x4e92, {0xa2, 0x96, 0x23, 0x43, 0x6f, 0x46, 0xa1, 0xfc}};
inline constexpr GUID kIidController{0x4d00c0d1, 0x9434, 0x4eb6, {0x80, 0x78, 0x86, 0x97, 0xa5, 0x60, 0x33, 0x4f}};
inline constexpr GUID kIidWebView{0x76eceacb, 0x0462, 0x4d94, {0xac, 0x83, 0x42, 0x3a, 0x67, 0x93, 0x77, 0x5e}};
inline constexpr GUID kIidSettings{0xe562e4f0, 0xd7fa, 0x43ac, {0x8d, 0x71, 0xc0, 0x51, 0x50, 0x49, 0x9f, 0x00}};
inline constexpr GUID kIidWebResourceRequestedArgs{
    0x453e667f, 0x12c7, 0x49d4, {0xbe, 0x6d, 0xdd, 0xbe, 0x79, 0x56, 0xf5, 0x7a}};
inline constexpr GUID kIidWebResourceRequest{
    0x97055cd4, 0x512c, 0x4264, {0x8b, 0x5f, 0xe3, 0xf4, 0x46, 0xce, 0xa6, 0xa5}};
inline constexpr GUID kIidWebResourceResponse{
    0xaafcc94f, 0xfa27, 0x48fd, {0x97, 0xdf, 0x83, 0x0e, 0xf7, 0x5a, 0xae, 0xc9}};
inline constexpr GUID kIidWebMessageReceivedArgs{
    0x0f99a40c, 0xe962, 0x4207, {0x9e, 0x92, 0xe3, 0xd5, 0x42, 0xef, 0xf8, 0x49}};
inline constexpr GUID kIidNavigationStartingArgs{
    0x5b495469, 0xe119, 0x438a, {0x9b, 0x18, 0x76, 0x04, 0xf2, 0x5f, 0x2e, 0x49}};
inline constexpr GUID kIidNewWindowRequestedArgs{
    0x34acb11c, 0xfc37, 0x4418, {0x91, 0x32, 0xf9, 0xc2, 0x1d, 0x1e, 0xaf, 0xb9}};
inline constexpr GUID kIidDeferral{0xc10e7f7b, 0xb585, 0x46f0, {0xa6, 0x23, 0x8b, 0xef, 0xbf, 0x3e, 0x4e, 0xe0}};

inline constexpr GUID kIidEnvironmentCompletedHandler{
    0x4e8a3389, 0xc9d8, 0x4bd2, {0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d}};
inline constexpr GUID kIidControllerCompletedHandler{
    0x6c4819f3, 0xc9b7, 0x4260, {0x81, 0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6, 0x8c}};
inline constexpr GUID kIidWebResourceRequestedHandler{
    0xab00b74c, 0x15f1, 0x4646, {0x80, 0xe8, 0xe7, 0x63, 0x41, 0xd2, 0x5d, 0x71}};
inline constexpr GUID kIidWebMessageReceivedHandler{
    0x57213f19, 0x00e6, 0x49fa, {0x8e, 0x07, 0x89, 0x8e, 0xa0, 0x1e, 0xcb, 0xd2}};
inline constexpr GUID kIidNavigationStartingHandler{
    0x9adbe429, 0xf36d, 0x432b, {0x9d, 0xdc, 0xf8, 0x88, 0x1f, 0xbd, 0x76, 0xe3}};
inline constexpr GUID kIidNewWindowRequestedHandler{
    0xd4c185fe, 0xc81c, 0x4989, {0x97, 0xaf, 0x2d, 0x3f, 0xa7, 0xab, 0x56, 0x51}};
inline constexpr GUID kIidAddScriptCompletedHandler{
    0xb99369f3, 0x9b11, 0x47b5, {0xbc, 0x6f, 0x8e, 0x78, 0x95, 0xfc, 0xea, 0x17}};

// The two entry points: the loader's, and the installed runtime's own (runtime kind 0 = installed).
using CreateWithOptionsFn = HRESULT(STDAPICALLTYPE*)(PCWSTR browser_folder, PCWSTR user_data_folder, IUnknown* options,
                                                     EnvironmentCompletedHandler* handler);
using CreateInternalFn = HRESULT(STDAPICALLTYPE*)(bool, int runtime_kind, PCWSTR user_data_folder, IUnknown* options,
                                                  EnvironmentCompletedHandler* handler);
// try_module looks both names up with GetProcAddress and compares the found name with
// kLoaderExport to choose which Runtime pointer to fill.
inline constexpr const char* kLoaderExport = "CreateCoreWebView2EnvironmentWithOptions";
inline constexpr const char* kRuntimeExport = "CreateWebViewEnvironmentWithOptionsInternal";

// Ending values of the resource context and MoveFocus reason used here.
inline constexpr int kAllResources = 0;
inline constexpr int kFocusProgrammatic = 0;

}  // namespace velmo::shell::win::wv2
