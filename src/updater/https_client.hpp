#pragma once
// HTTPS requests for the updater: https only, redirects included; certificate and host name
// always verified; bounded in time and in size. On Linux with libcurl (https_fetch_posix.cpp;
// proxy variables are honoured), on Windows with the system's WinHTTP (https_fetch_windows.cpp;
// the system's proxy settings and trusted roots).
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velmo::updater {

struct HttpsSettings {
  // Extra CA bundle to trust instead of the system's. Only tests set it; the app never does.
  // Linux only: on Windows the system's store decides, and a set file is refused.
  std::optional<std::string> ca_file;
  std::string user_agent = "Velmo";
};

struct HttpsLimits {
  std::chrono::seconds connect_timeout{20};
  std::chrono::seconds total_timeout{60};
  // Give up when fewer than min_bytes_per_second arrive on average over this long.
  std::chrono::seconds stall_timeout{30};
  uint64_t min_bytes_per_second = 1;
  uint64_t max_bytes = 1 << 20;
};

struct HttpsResponse {
  long status = 0;
  std::string body;
};

// One GET whose whole body is kept. Statuses of 400 and above are errors.
std::expected<HttpsResponse, std::string> https_get(const std::string& url, const HttpsSettings& settings,
                                                    const HttpsLimits& limits);

// One GET whose body is handed on as it arrives: on_start once with the announced length
// (nullopt when none) before any chunk, then on_chunk per chunk; on_chunk answers false to stop.
// Any status other than 200 is an error.
std::expected<void, std::string> https_download(const std::string& url, const HttpsSettings& settings,
                                                const HttpsLimits& limits,
                                                const std::function<void(std::optional<uint64_t>)>& on_start,
                                                const std::function<bool(std::string_view)>& on_chunk);

}  // namespace velmo::updater
