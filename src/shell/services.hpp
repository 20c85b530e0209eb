#pragma once
// The platform services the page uses directly, written once over the Host.
#include <memory>
#include <string>

#include "shell/service.hpp"

namespace velmo::shell {

// "plugin:opener|open_url": {"url"} within the opener's URL scope; a "with" key is refused (it
// would let the page pick the program that opens the URL).
std::unique_ptr<Service> make_opener_service();
// "plugin:dialog|open" {"options": {"directory", "multiple", "defaultPath", "title"}} and
// "plugin:dialog|save" {"options": {"defaultPath", "title"}}: the chosen path, or null on cancel.
std::unique_ptr<Service> make_dialog_service();
// "plugin:process|restart".
std::unique_ptr<Service> make_process_service();

}  // namespace velmo::shell
