#pragma once
// Platform services: the "plugin:<name>|<command>" calls of the page. A service is plain C++
// over the Host, which gives it the few things only the toolkit can do.
#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/invocation.hpp"
#include "shell/context.hpp"

namespace velmo::shell {

// A progress channel of the page, named in an argument as "__CHANNEL__:" and a callback number.
// Each send becomes {"index": n, "message": m}; end() sends {"index": count, "end": true}.
// Safe to use from any thread; messages travel to the page as JSON data.
class ProgressChannel {
 public:
  using Emit = std::function<void(uint32_t callback, std::string json)>;
  ProgressChannel(uint32_t callback, Emit emit);

  uint32_t callback() const { return callback_; }
  void send(const nlohmann::json& message);
  void end();

 private:
  uint32_t callback_;
  Emit emit_;
  std::shared_ptr<std::atomic<uint64_t>> next_index_;
};

// The callback number of a "__CHANNEL__:N" argument value.
std::optional<uint32_t> parse_channel_ref(const nlohmann::json& value);

struct DialogRequest {
  enum class Kind { open, save };
  Kind kind = Kind::open;
  bool directory = false;
  bool multiple = false;
  std::optional<std::string> default_path;
  std::optional<std::string> title;
};

// What the toolkit does for services. Called on the main thread unless said otherwise.
class Host {
 public:
  virtual ~Host() = default;
  virtual const AppContext& context() const = 0;
  // Shows a native file dialog without blocking the loop; done gets the chosen paths (empty on
  // cancel) on the main thread.
  virtual void show_file_dialog(DialogRequest request, std::function<void(std::vector<std::string>)> done) = 0;
  // Hands a URL to the system's default handler.
  virtual std::expected<void, std::string> open_with_system(const std::string& url) = 0;
  // Starts a new instance of the application and ends this one; returns only on failure.
  virtual std::expected<void, std::string> restart() = 0;
  // A progress channel for a "__CHANNEL__:N" argument value (any thread may use it).
  virtual std::optional<ProgressChannel> channel(const nlohmann::json& arg) = 0;
  virtual std::expected<std::string, std::string> resource_folder() const = 0;
};

class Service {
 public:
  virtual ~Service() = default;
  // The plugin name the page uses: "dialog" for "plugin:dialog|open".
  virtual std::string_view plugin() const = 0;
  // Reads this service's settings once while the application is built; an error stops the build.
  virtual std::expected<void, std::string> configure(const AppContext&) { return {}; }
  // One permitted call, on the main thread. Answers through the channel (now or later, from any
  // thread); false when the service has no such command.
  virtual bool handle(std::string_view command, nlohmann::json args, std::shared_ptr<AnswerChannel> answer,
                      Host& host) = 0;
  // Asked on the main thread when the user closes a window: a text when closing now would break
  // work that must not be cut short (the window then stays and the text is shown), else nullopt.
  virtual std::optional<std::string> refuse_close() const { return std::nullopt; }
};

}  // namespace velmo::shell
