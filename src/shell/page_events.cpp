/*
 * new_document bumps the document number and clears the queue, queue drops messages stamped with
 * an older number, and take hands over everything.
 */
#include "shell/page_events.hpp"

#include <algorithm>

namespace velmo::shell {

void PageEvents::new_document() {
  ++document_;
  queued_.clear();
}

void PageEvents::queue(uint64_t document, uint32_t callback, std::string json) {
  if (document == document_) queued_.emplace_back(callback, std::move(json));
}

void PageEvents::forget(uint32_t callback) {
  std::erase_if(queued_, [callback](const Event& event) { return event.first == callback; });
}

std::vector<PageEvents::Event> PageEvents::take() { return std::exchange(queued_, {}); }

}  // namespace velmo::shell
