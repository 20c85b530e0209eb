#pragma once
// The desktop shell as the rest of Velmo sees it: describe the application (setup hook, platform
// services, command dispatcher), build it from the application context, run it. One
// implementation per platform lives in a subfolder (gtk/ on Linux, win/ on Windows); nothing
// outside this folder names a toolkit.
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/invocation.hpp"
#include "shell/context.hpp"
#include "shell/service.hpp"

namespace velmo::shell {

// What the setup hook is handed: the running application.
class AppHandle {
 public:
  virtual ~AppHandle() = default;
  virtual const AppContext& context() const = 0;
  // The folder the application's resources ship in.
  virtual std::expected<std::string, std::string> resource_folder() const = 0;
};

using SetupHook = std::function<std::expected<void, std::string>(AppHandle&)>;
// Installs the web-view runtime when the platform finds none (Windows), before any window
// exists; the shell then looks for the runtime again. The error says why it could not.
using RuntimeInstaller = std::function<std::expected<void, std::string>(const AppContext&)>;

class AppDescription {
 public:
  AppDescription& setup(SetupHook hook) {
    setup_ = std::move(hook);
    return *this;
  }
  AppDescription& service(std::unique_ptr<Service> s) {
    services_.push_back(std::move(s));
    return *this;
  }
  AppDescription& dispatcher(Dispatcher d) {
    dispatcher_ = std::move(d);
    return *this;
  }
  // Runs on the main thread just before the process ends: the last window closed, a restart, or
  // SIGTERM, SIGINT or SIGHUP (which end the event loop as closing the window does).
  AppDescription& on_exit(std::function<void()> hook) {
    on_exit_ = std::move(hook);
    return *this;
  }
  AppDescription& runtime_installer(RuntimeInstaller installer) {
    runtime_installer_ = std::move(installer);
    return *this;
  }

  SetupHook setup_;
  std::vector<std::unique_ptr<Service>> services_;  // in registration order
  Dispatcher dispatcher_;
  std::function<void()> on_exit_;
  RuntimeInstaller runtime_installer_;
};

class App {
 public:
  class Impl;
  explicit App(std::unique_ptr<Impl> impl);
  App(App&&) noexcept;
  ~App();

  // Opens the configured windows once the event loop is ready, then calls the setup hook, then
  // serves the page. Never returns: the process ends when the loop ends.
  [[noreturn]] void run() &&;

 private:
  std::unique_ptr<Impl> impl_;
};

// Lets every service configure itself from the context, in registration order; the first that
// refuses ends it with a text naming the service. Both shells' build() start with it.
std::expected<void, std::string> configure_services(const AppDescription& description, const AppContext& context);

// Builds the application: the toolkit is started (no display is an error), every service
// configures itself from the context, the page's origin, asset protocol and command channel are
// prepared. Nothing is shown yet.
std::expected<App, std::string> build(AppDescription description, AppContext context);

}  // namespace velmo::shell
