#pragma once
// The one part of the HTTPS client that differs per platform (https_client.cpp builds the
// updater's requests on it): libcurl in https_fetch_posix.cpp, WinHTTP in https_fetch_windows.cpp.
#include "updater/https_client.hpp"

namespace velmo::updater {

// One GET, redirects followed (to HTTPS only), within the limits. A final status outside 2xx is an
// error (status_failure_reason); otherwise the body goes to on_start and on_chunk as https_download
// says, and the final status is the answer.
std::expected<long, std::string> https_fetch(const std::string& url, const HttpsSettings& settings,
                                             const HttpsLimits& limits,
                                             const std::function<void(std::optional<uint64_t>)>& on_start,
                                             const std::function<bool(std::string_view)>& on_chunk);

}  // namespace velmo::updater
