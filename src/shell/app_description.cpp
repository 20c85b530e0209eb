// What building the application does alike on every platform, before the toolkit starts.
#include <string>

#include "shell/shell.hpp"

namespace velmo::shell {

std::expected<void, std::string> configure_services(const AppDescription& description, const AppContext& context) {
  for (auto& service : description.services_) {
    if (auto ok = service->configure(context); !ok)
      return std::unexpected("the " + std::string(service->plugin()) +
                             " service rejected its configuration: " + ok.error());
  }
  return {};
}

}  // namespace velmo::shell
