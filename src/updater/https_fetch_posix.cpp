/*
 * Performs one HTTPS GET with libcurl's easy interface. https_fetch wraps the caller's callbacks
 * in a Transfer and hands it to perform, which configures a fresh handle, runs it and turns
 * libcurl's result into a status or a Spanish error message. write_body is the libcurl write
 * callback: it reports the announced length once through Transfer::start before the first chunk,
 * counts bytes against max_bytes and forwards each chunk. Transfer's flags let perform tell a size
 * overrun or a stop by the caller apart from other failures, since both end the transfer with the
 * same write error.
 */
#include "updater/https_fetch.hpp"

#include <mutex>

#include <curl/curl.h>

#include "common/text.hpp"
#include "updater/https_status.hpp"
#include "updater/manifest.hpp"

namespace velmo::updater {
namespace {

void global_init_once() {
  static std::once_flag once;
  // call_once runs curl_global_init a single time per process, even when several threads fetch at
  // once; its return code is not checked.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
  CURL* curl = nullptr;
  const HttpsLimits* limits = nullptr;
  const std::function<void(std::optional<uint64_t>)>* on_start = nullptr;
  const std::function<bool(std::string_view)>* on_chunk = nullptr;
  bool started = false;
  bool too_large = false;
  bool stopped = false;
  uint64_t received = 0;

  // Only the first call does anything. It reports Content-Length as libcurl knows it, with -1
  // meaning none and giving nullopt. Later calls return at once, so it can be called both from
  // write_body and at the end of perform.
  void start() {
    if (started) return;
    started = true;
    curl_off_t length = -1;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    (*on_start)(length >= 0 ? std::optional<uint64_t>(uint64_t(length)) : std::nullopt);
  }
};

size_t write_body(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  t->start();
  // The count is raised before the check, so with max_bytes 1048576 a body of exactly that size
  // passes and the chunk that brings the total to 1048577 fails.
  t->received += n;
  if (t->received > t->limits->max_bytes) {
    t->too_large = true;
    // Returning CURL_WRITEFUNC_ERROR makes curl_easy_perform stop with a write error; the flag
    // tells perform the reason.
    return CURL_WRITEFUNC_ERROR;
  }
  if (!(*t->on_chunk)(std::string_view(data, n))) {
    t->stopped = true;
    return CURL_WRITEFUNC_ERROR;
  }
  return n;
}

struct CurlHandle {
  CURL* curl;
  CurlHandle() : curl(curl_easy_init()) {}
  ~CurlHandle() {
    if (curl) curl_easy_cleanup(curl);
  }
};

// Runs one GET; answers the final status.
std::expected<long, std::string> perform(const std::string& url, const HttpsSettings& settings,
                                         const HttpsLimits& limits, Transfer& transfer) {
  auto fail = [&](std::string_view why) {
    return std::unexpected(common::format_template("No se pudo descargar {}: {}", {url, why}));
  };
  if (!is_https_url(url)) return std::unexpected(common::format_template("La dirección no es HTTPS: {}", {url}));
  global_init_once();
  CurlHandle handle;
  if (!handle.curl) return fail("no se pudo iniciar libcurl");
  CURL* c = handle.curl;
  // libcurl writes its detailed failure text here; the buffer is a local, so it lives until
  // curl_easy_perform has returned.
  char error[CURL_ERROR_SIZE] = {0};
  transfer.curl = c;
  transfer.limits = &limits;
  // The options that keep the transfer on verified HTTPS must take effect (an older libcurl
  // rejects some of them); otherwise nothing is fetched.
  bool secured = curl_easy_setopt(c, CURLOPT_URL, url.c_str()) == CURLE_OK &&
                 curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK &&
                 curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK &&
                 curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
                 curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
                 curl_easy_setopt(c, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2)) == CURLE_OK &&
                 (!settings.ca_file || curl_easy_setopt(c, CURLOPT_CAINFO, settings.ca_file->c_str()) == CURLE_OK);
  if (!secured) return fail("libcurl no admite las opciones de seguridad necesarias");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(limits.connect_timeout.count()));
  curl_easy_setopt(c, CURLOPT_TIMEOUT, long(limits.total_timeout.count()));
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, long(limits.min_bytes_per_second));
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long(limits.stall_timeout.count()));
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(limits.max_bytes));
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  // FAILONERROR makes libcurl fail on statuses of 400 and above without passing their body to
  // write_body, so error pages never reach on_chunk. Other non-2xx statuses are caught after
  // perform.
  curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(c, CURLOPT_USERAGENT, settings.user_agent.c_str());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, write_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
  CURLcode rc = curl_easy_perform(c);
  // This is checked before rc because a size abort, whether from write_body or from libcurl's own
  // limit, ends as a failure, and the size message is the more precise one.
  if (transfer.too_large || rc == CURLE_FILESIZE_EXCEEDED)
    return std::unexpected(common::format_template("La respuesta de {} supera el tamaño máximo de {} bytes.",
                                                   {url, std::to_string(limits.max_bytes)}));
  if (transfer.stopped) return fail("no se pudo guardar lo recibido");
  if (rc != CURLE_OK) return fail(error[0] ? std::string_view(error) : std::string_view(curl_easy_strerror(rc)));
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || status >= 300) return fail(status_failure_reason(status));
  // For an empty 2xx body write_body never ran, so start is called here; on_start is then called
  // exactly once before success is returned.
  transfer.start();
  return status;
}

}  // namespace

std::expected<long, std::string> https_fetch(const std::string& url, const HttpsSettings& settings,
                                             const HttpsLimits& limits,
                                             const std::function<void(std::optional<uint64_t>)>& on_start,
                                             const std::function<bool(std::string_view)>& on_chunk) {
  Transfer transfer;
  transfer.on_start = &on_start;
  transfer.on_chunk = &on_chunk;
  return perform(url, settings, limits, transfer);
}

}  // namespace velmo::updater
