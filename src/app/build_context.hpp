#pragma once
#include "shell/context.hpp"

namespace velmo::app {

// The built-in configuration with the page permissions, the embedded page and the window icon.
// Parses the version and the development address; a value that does not parse throws, which ends
// the configuration thread abnormally.
shell::AppContext build_context();

// The parts, for tests.
shell::PermissionTable page_permissions();
shell::UrlScope opener_url_scope();

}  // namespace velmo::app
