#pragma once
// The command channel between the page and the shell, independent of the web view: the page's
// messages, the answer texts sent back, and the routing of one call to a platform service or to
// the command dispatcher after the caller and permission checks.
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/invocation.hpp"
#include "shell/context.hpp"
#include "shell/permission_table.hpp"
#include "shell/service.hpp"

namespace velmo::shell {

// {"kind":"invoke","cmd":name,"args":value}
struct InvokeMessage {
  std::string name;
  nlohmann::json args;
};
// {"kind":"events"}: the page waits for progress messages of its callbacks.
struct EventsMessage {};
// {"kind":"unregister","id":n}
struct UnregisterMessage {
  uint32_t callback;
};
using PageMessage = std::variant<InvokeMessage, EventsMessage, UnregisterMessage>;

std::expected<PageMessage, std::string> parse_page_message(std::string_view text);

// The text that settles one call on the page: [true,<answer>] or [false,<rejection value>].
std::string answer_text(bool ok, std::string_view json);

// The text that answers an events request: [[callback,<message>],...].
std::string events_text(const std::vector<std::pair<uint32_t, std::string>>& events);

class CallRouter {
 public:
  CallRouter(const AppContext& context, std::vector<std::unique_ptr<Service>>& services, Dispatcher& dispatcher,
             Origin app_origin);

  // One call of the page of window `window`, currently showing `page_url`. Runs on the main
  // thread; the answer goes through `answer`, now or later.
  void route(InvokeMessage call, std::shared_ptr<AnswerChannel> answer, std::string_view window,
             std::string_view page_url, Host& host);

  // The page of that window at that URL may call commands at all.
  bool caller_allowed(std::string_view window, std::string_view page_url) const;

 private:
  bool answer_core(std::string_view name, AnswerChannel& answer);

  const AppContext& context_;
  std::vector<std::unique_ptr<Service>>& services_;
  Dispatcher& dispatcher_;
  Origin app_origin_;
};

}  // namespace velmo::shell
