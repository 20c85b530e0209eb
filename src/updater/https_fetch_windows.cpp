// HTTPS requests for the updater on Windows, with the system's own WinHTTP (see https_client.hpp).
// WinHTTP checks the server's certificate chain against the system's trusted roots and its name
// against the host unless told otherwise, and nothing here ever tells it otherwise. Redirects are
// followed here rather than by WinHTTP, so every hop is checked to be HTTPS before it is fetched.
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "common/text.hpp"
#include "os/windows_wide.hpp"
#include "updater/https_fetch.hpp"
#include "updater/https_status.hpp"
#include "updater/manifest.hpp"
#include "updater/url_reference.hpp"

namespace velmo::updater {
namespace {

using Clock = std::chrono::steady_clock;
// Redirects are followed on hops 0 to 4, and a redirect answered on hop 5 fails. At most five
// redirects are therefore followed and six requests sent.
constexpr int kMaxRedirects = 5;

// Deleter for unique_ptr, so that session, connection and request handles are closed by
// WinHttpCloseHandle when reset or destroyed.
struct CloseInternet {
  void operator()(HINTERNET h) const { WinHttpCloseHandle(h); }
};
using Internet = std::unique_ptr<void, CloseInternet>;

// WinHTTP's own error texts live in winhttp.dll, not in the system's message table.
std::string winhttp_error_text(DWORD code) {
  wchar_t* buffer = nullptr;
  DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM;
  HMODULE module = nullptr;
  // For codes in WinHTTP's range, winhttp.dll's message table is searched as well as the system's.
  // If the module is not loaded, only the system's table is searched.
  if (code >= WINHTTP_ERROR_BASE && code <= WINHTTP_ERROR_LAST) {
    module = GetModuleHandleW(L"winhttp.dll");
    if (module) flags |= FORMAT_MESSAGE_FROM_HMODULE;
  }
  DWORD len = FormatMessageW(flags, module, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string message;
  if (len && buffer) message = os::wide_to_utf8(std::wstring_view(buffer, len));
  if (buffer) LocalFree(buffer);
  // FormatMessage texts end with a line break, hence the trim. The code is appended even when a
  // text was found, giving "text (os error N)".
  std::string trimmed(common::trim_white_space(message));
  if (trimmed.empty()) trimmed = "error de WinHTTP";
  return trimmed + " (os error " + std::to_string(code) + ")";
}

struct ParsedUrl {
  std::wstring host;
  INTERNET_PORT port = 0;
  std::wstring path;  // path and query
};

std::expected<ParsedUrl, std::string> parse_url(const std::string& url) {
  auto wide = os::utf8_to_wide(url);
  if (!wide) return std::unexpected(wide.error());
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  // A length of -1 with null pointers asks WinHttpCrackUrl to point into the given string instead
  // of copying, so wide must stay alive until the parts are assigned below.
  parts.dwSchemeLength = DWORD(-1);
  parts.dwHostNameLength = DWORD(-1);
  parts.dwUrlPathLength = DWORD(-1);
  parts.dwExtraInfoLength = DWORD(-1);
  if (!WinHttpCrackUrl(wide->c_str(), DWORD(wide->size()), 0, &parts))
    return std::unexpected(winhttp_error_text(GetLastError()));
  if (parts.nScheme != INTERNET_SCHEME_HTTPS || parts.dwHostNameLength == 0)
    return std::unexpected(std::string("no es una dirección HTTPS"));
  ParsedUrl parsed;
  parsed.host.assign(parts.lpszHostName, parts.dwHostNameLength);
  parsed.port = parts.nPort;
  parsed.path.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
  // lpszExtraInfo holds the query, which the request needs along with the path. An empty path
  // becomes "/".
  if (parts.lpszExtraInfo) parsed.path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (parsed.path.empty()) parsed.path = L"/";
  return parsed;
}

std::optional<std::wstring> query_header(HINTERNET request, DWORD info) {
  DWORD size = 0;
  WinHttpQueryHeaders(request, info, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &size, WINHTTP_NO_HEADER_INDEX);
  // The first call, with no buffer, only learns the size in bytes. Any error other than
  // ERROR_INSUFFICIENT_BUFFER, such as an absent header, gives no value.
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return std::nullopt;
  std::wstring value(size / sizeof(wchar_t), L'\0');
  if (!WinHttpQueryHeaders(request, info, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &size, WINHTTP_NO_HEADER_INDEX))
    return std::nullopt;
  // size is in bytes and, after a successful call, excludes the terminating null, so the string is
  // shrunk to the characters actually written.
  value.resize(size / sizeof(wchar_t));
  return value;
}

// Holds one download's state. The session lasts for the whole run, while the connection and the
// request are replaced at each redirect hop. The deadline fixed at construction bounds all hops
// together.
class Fetch {
 public:
  Fetch(const std::string& url, const HttpsSettings& settings, const HttpsLimits& limits)
      : url_(url), settings_(settings), limits_(limits), deadline_(Clock::now() + limits.total_timeout) {}

  // Runs the GET with its redirects; hands the final 2xx body to on_start/on_chunk and answers
  // its status.
  std::expected<long, std::string> run(const std::function<void(std::optional<uint64_t>)>& on_start,
                                       const std::function<bool(std::string_view)>& on_chunk) {
    if (!is_https_url(url_)) return std::unexpected(common::format_template("La dirección no es HTTPS: {}", {url_}));
    // Only the system's store decides here (the Windows tests add their CA to it).
    if (settings_.ca_file) return fail("WinHTTP no admite un archivo de certificados propio");
    auto agent = os::utf8_to_wide(settings_.user_agent);
    session_.reset(WinHttpOpen(agent ? agent->c_str() : L"Velmo", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                               WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session_) return fail(winhttp_error_text(GetLastError()));
    // TLS 1.2 at least; 1.3 where the system has it.
    DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | 0x00002000 /* TLS 1.3 */;
    // If the system refuses the combined set, a second attempt asks for TLS 1.2 alone. Only when
    // that fails too is the fetch refused.
    if (!WinHttpSetOption(session_.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols)) {
      protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
      if (!WinHttpSetOption(session_.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols))
        return fail("WinHTTP no admite las opciones de seguridad necesarias");
    }
    std::string current = url_;
    for (int hop = 0;; ++hop) {
      if (!is_https_url(current)) return fail("el servidor redirigió a una dirección que no es HTTPS");
      auto parsed = parse_url(current);
      if (!parsed) return fail(parsed.error());
      auto status = request(*parsed);
      if (!status) return std::unexpected(status.error());
      // Only 3xx answers other than 304 are redirects. A 3xx without a Location header ends the
      // fetch, with its status as the reason.
      if (*status >= 300 && *status < 400 && *status != 304) {
        auto location = query_header(request_.get(), WINHTTP_QUERY_LOCATION);
        if (!location) return fail(status_failure_reason(*status));
        if (hop == kMaxRedirects) return fail("demasiadas redirecciones");
        // A fragment names a part of the document and is never sent.
        current = resolve_reference(current, os::wide_to_utf8(*location));
        // Without a '#', find returns npos, and min with size() turns that into erasing nothing.
        current.erase(std::min(current.find('#'), current.size()));
        continue;
      }
      if (*status < 200 || *status >= 300) return fail(status_failure_reason(*status));
      return read_body(*status, on_start, on_chunk);
    }
  }

 private:
  std::unexpected<std::string> fail(std::string_view why) const {
    return std::unexpected(common::format_template("No se pudo descargar {}: {}", {url_, why}));
  }
  std::unexpected<std::string> too_large() const {
    return std::unexpected(common::format_template("La respuesta de {} supera el tamaño máximo de {} bytes.",
                                                   {url_, std::to_string(limits_.max_bytes)}));
  }

  // Every wait is bounded by the stall limit and by what is left of the total time.
  bool set_timeouts() {
    // This is run again before each send and each read, so waits shrink as the deadline nears. For
    // example, with 10 s left, a 20 s connect limit and a 30 s stall limit, all four timeouts
    // become 10000 ms.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
    // When the deadline has already passed, the caller reports a timeout instead of starting
    // another wait.
    if (left <= 0) return false;
    auto bound = [&](std::chrono::seconds limit) {
      return int(std::min<long long>(left, std::chrono::duration_cast<std::chrono::milliseconds>(limit).count()));
    };
    int connect = bound(limits_.connect_timeout);
    int stall = bound(limits_.stall_timeout);
    return WinHttpSetTimeouts(request_.get(), connect, connect, stall, stall) != 0;
  }

  std::unexpected<std::string> transfer_failure(DWORD code) const {
    // Any failure after the deadline is worded as a timeout, whatever code WinHTTP gave.
    if (Clock::now() >= deadline_ || code == ERROR_WINHTTP_TIMEOUT)
      return fail(common::format_template("se agotó el tiempo ({})", {winhttp_error_text(code)}));
    return fail(winhttp_error_text(code));
  }

  std::expected<long, std::string> request(const ParsedUrl& url) {
    // The previous hop's request is released first, so its handle closes before the connection it
    // was opened on is replaced.
    request_.reset();
    connection_.reset(WinHttpConnect(session_.get(), url.host.c_str(), url.port, 0));
    if (!connection_) return fail(winhttp_error_text(GetLastError()));
    request_.reset(WinHttpOpenRequest(connection_.get(), L"GET", url.path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                      WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE));
    if (!request_) return fail(winhttp_error_text(GetLastError()));
    // WinHTTP's own redirect following is switched off, so every hop goes back through run, where
    // its scheme is checked.
    DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    if (!WinHttpSetOption(request_.get(), WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof never))
      return fail("WinHTTP no admite las opciones de seguridad necesarias");
    // A passed deadline, or timeouts that cannot be set, is reported as a timeout.
    if (!set_timeouts()) return transfer_failure(ERROR_WINHTTP_TIMEOUT);
    if (!WinHttpSendRequest(request_.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !WinHttpReceiveResponse(request_.get(), nullptr))
      return transfer_failure(GetLastError());
    DWORD status = 0;
    DWORD size = sizeof status;
    // WINHTTP_QUERY_FLAG_NUMBER returns the status as a DWORD, so no text has to be parsed.
    if (!WinHttpQueryHeaders(request_.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
      return fail(winhttp_error_text(GetLastError()));
    return long(status);
  }

  std::expected<long, std::string> read_body(long status, const std::function<void(std::optional<uint64_t>)>& on_start,
                                             const std::function<bool(std::string_view)>& on_chunk) {
    std::optional<uint64_t> length;
    if (auto text = query_header(request_.get(), WINHTTP_QUERY_CONTENT_LENGTH)) {
      try {
        // stoull throws on text that does not start with a number; the catch turns that into a
        // failed download.
        length = std::stoull(os::wide_to_utf8(*text));
      } catch (...) {
        return fail("la longitud anunciada no es un número");
      }
    }
    // An announced length above the limit is refused before any byte is read and before on_start
    // is called.
    if (length && *length > limits_.max_bytes) return too_large();
    on_start(length);
    std::vector<char> buffer(1 << 16);
    uint64_t received = 0;
    // The average rate over each stall period must reach the minimum (a trickle never times out).
    auto period_start = Clock::now();
    uint64_t period_bytes = 0;
    // For example, 1 byte per second over a 30 s stall limit requires 30 bytes per 30-second
    // period. The check runs only when a read returns; a read that waits with nothing is bounded
    // by the receive timeout instead.
    const uint64_t period_minimum = limits_.min_bytes_per_second * uint64_t(limits_.stall_timeout.count());
    while (true) {
      if (!set_timeouts()) return transfer_failure(ERROR_WINHTTP_TIMEOUT);
      DWORD n = 0;
      if (!WinHttpReadData(request_.get(), buffer.data(), DWORD(buffer.size()), &n))
        return transfer_failure(GetLastError());
      // A read of zero bytes marks the end of the body.
      if (n == 0) break;
      received += n;
      period_bytes += n;
      if (auto now = Clock::now(); now - period_start >= limits_.stall_timeout) {
        if (period_bytes < period_minimum)
          return fail(common::format_template(
              "llegaron menos de {} bytes por segundo durante {} s",
              {std::to_string(limits_.min_bytes_per_second), std::to_string(limits_.stall_timeout.count())}));
        period_start = now;
        period_bytes = 0;
      }
      // This is checked after counting but before on_chunk, so the chunk that crosses max_bytes is
      // never handed on.
      if (received > limits_.max_bytes) return too_large();
      if (!on_chunk(std::string_view(buffer.data(), n))) return fail("no se pudo guardar lo recibido");
    }
    // When a length was announced, any other byte count is a failure, so a connection that ends
    // early is not taken as a complete body.
    if (length && received != *length) return fail("la respuesta llegó incompleta");
    return status;
  }

  std::string url_;
  // These are references: the caller's objects must outlive run, which holds because https_fetch
  // uses the Fetch only within its own call.
  const HttpsSettings& settings_;
  const HttpsLimits& limits_;
  Clock::time_point deadline_;
  Internet session_;
  Internet connection_;
  Internet request_;
};

}  // namespace

std::expected<long, std::string> https_fetch(const std::string& url, const HttpsSettings& settings,
                                             const HttpsLimits& limits,
                                             const std::function<void(std::optional<uint64_t>)>& on_start,
                                             const std::function<bool(std::string_view)>& on_chunk) {
  // The temporary Fetch closes its handles when the call returns, in reverse order of declaration:
  // request, then connection, then session.
  return Fetch(url, settings, limits).run(on_start, on_chunk);
}

}  // namespace velmo::updater
