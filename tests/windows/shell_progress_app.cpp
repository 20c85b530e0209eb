// velmo.exe with one change, for the Windows shell test of progress channels only (built with
// the tests, never installed): its updater's "download_and_install" sends three progress messages
// on the page's channel from a thread of its own, ends the channel and answers. This file's
// make_updater_service takes the place of the app's own when linked against the app library;
// everything else is velmo.exe as shipped.
#include <windows.h>

#include <thread>

#include "lib/app/app.hpp"
#include "lib/app/platform_services.hpp"

namespace velmo::app {
namespace {

class ProgressService final : public shell::Service {
 public:
  std::string_view plugin() const override { return "updater"; }
  bool handle(std::string_view command, nlohmann::json args, std::shared_ptr<shell::AnswerChannel> answer,
              shell::Host& host) override {
    if (command != "download_and_install") return false;
    auto channel = host.channel(args.is_object() && args.contains("onEvent") ? args["onEvent"] : nlohmann::json());
    if (!channel) {
      answer->reject("\"no channel\"");
      return true;
    }
    std::thread([channel = std::move(*channel), answer] mutable {
      for (int chunk = 1; chunk <= 3; ++chunk)
        channel.send({{"event", "Progress"}, {"data", {{"chunkLength", chunk}}}});
      channel.end();
      answer->resolve("null");
    }).detach();
    return true;
  }
};

}  // namespace

std::unique_ptr<shell::Service> make_updater_service() { return std::make_unique<ProgressService>(); }

}  // namespace velmo::app

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  velmo::app::app_main();
  return velmo::app::kStartupFailureExit;  // not reached
}
