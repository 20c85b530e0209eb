/*
 * Builds the updater's two kinds of request on https_fetch. https_get collects the whole body into
 * a string and keeps whatever 2xx status came back. https_download streams chunks to the caller,
 * then lets only 200 through via check_download_status. Errors from https_fetch are passed through
 * unchanged by both.
 */
#include "updater/https_client.hpp"

#include "updater/https_fetch.hpp"
#include "updater/https_status.hpp"

namespace velmo::updater {

std::expected<HttpsResponse, std::string> https_get(const std::string& url, const HttpsSettings& settings,
                                                    const HttpsLimits& limits) {
  HttpsResponse response;
  // on_start is ignored here; the body's size is already bounded by limits.max_bytes inside
  // https_fetch.
  auto status = https_fetch(
      url, settings, limits, [](std::optional<uint64_t>) {},
      [&](std::string_view bytes) {
        response.body.append(bytes);
        return true;
      });
  if (!status) return std::unexpected(status.error());
  response.status = *status;
  return response;
}

std::expected<void, std::string> https_download(const std::string& url, const HttpsSettings& settings,
                                                const HttpsLimits& limits,
                                                const std::function<void(std::optional<uint64_t>)>& on_start,
                                                const std::function<bool(std::string_view)>& on_chunk) {
  auto status = https_fetch(url, settings, limits, on_start, on_chunk);
  if (!status) return std::unexpected(status.error());
  // A 2xx other than 200, such as 206, comes back from https_fetch as success and is turned into
  // an error here.
  return check_download_status(url, *status);
}

}  // namespace velmo::updater
