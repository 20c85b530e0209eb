/*
 * Builds the Spanish texts for a response status, shared by both HTTPS clients.
 * check_download_status lets only 200 through and wraps any other status in the same "No se pudo
 * descargar" form the clients use.
 */
#include "updater/https_status.hpp"

#include "common/text.hpp"

namespace velmo::updater {

std::string status_failure_reason(long status) {
  return common::format_template("el servidor respondió con el código {}", {std::to_string(status)});
}

std::expected<void, std::string> check_download_status(const std::string& url, long status) {
  if (status == 200) return {};
  return std::unexpected(common::format_template("No se pudo descargar {}: {}", {url, status_failure_reason(status)}));
}

}  // namespace velmo::updater
