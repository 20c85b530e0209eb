// The updater's slot in a build without an updater (the Windows build, until its updater is
// built): "plugin:updater|check" answers that there is no update, and nothing can be installed.
#include "lib/app/platform_services.hpp"
#include "platform/json_writer.hpp"

namespace velmo::app {
namespace {

class NoUpdaterService final : public shell::Service {
 public:
  std::string_view plugin() const override { return "updater"; }
  bool handle(std::string_view command, nlohmann::json, std::shared_ptr<AnswerChannel> answer, shell::Host&) override {
    if (command == "check") {
      answer->resolve("null");
      return true;
    }
    if (command == "download_and_install") {
      answer->reject(json_string("No hay actualizaciones disponibles en esta compilación."));
      return true;
    }
    return false;
  }
};

}  // namespace

std::unique_ptr<shell::Service> make_updater_service() { return std::make_unique<NoUpdaterService>(); }

}  // namespace velmo::app
