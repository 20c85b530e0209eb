// velmo.exe with one change, for the Windows shell test of progress channels only (built with
// the tests, never installed): its updater's "download_and_install" sends three progress messages
// on the page's channel from a thread of its own, ends the channel and answers (first waiting
// until the file named by the argument "waitFile" exists, when given, and then making the file
// "doneFile" names, when given). This file's
// make_updater_service takes the place of the app's own when linked against the app library;
// everything else is velmo.exe as shipped.
#include <windows.h>

#include <thread>

#include "app/app.hpp"
#include "app/platform_services.hpp"
#include "os/windows_wide.hpp"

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
    auto file_argument = [&](const char* key) {
      return args.is_object() && args.contains(key) && args[key].is_string()
                 ? os::utf8_to_wide(args[key].get<std::string>()).value_or(L"")
                 : std::wstring();
    };
    std::thread([channel = std::move(*channel), answer, wait = file_argument("waitFile"),
                 done = file_argument("doneFile")] mutable {
      for (int tick = 0; !wait.empty() && tick < 12000 && GetFileAttributesW(wait.c_str()) == INVALID_FILE_ATTRIBUTES;
           ++tick)
        Sleep(10);
      for (int chunk = 1; chunk <= 3; ++chunk)
        channel.send({{"event", "Progress"}, {"data", {{"chunkLength", chunk}}}});
      channel.end();
      answer->resolve("null");
      if (!done.empty()) CloseHandle(CreateFileW(done.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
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
