#pragma once
// What a response's status means for the updater's requests, the same whichever HTTPS client
// (libcurl or WinHTTP) made them.
#include <expected>
#include <string>

namespace velmo::updater {

// The reason a status outside 2xx ends a request: "el servidor respondió con el código N".
std::string status_failure_reason(long status);

// https_download accepts only 200: anything else is "No se pudo descargar URL: <reason>".
std::expected<void, std::string> check_download_status(const std::string& url, long status);

}  // namespace velmo::updater
