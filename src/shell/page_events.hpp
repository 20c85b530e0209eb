#pragma once
// Progress messages waiting for the page to fetch them, kept per document. A reload (any
// top-level navigation) makes a new document that numbers its callbacks from 1 again: a message a
// channel of an earlier document sends is dropped, never delivered to the later document's
// callback of the same number. Main thread only.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace velmo::shell {

class PageEvents {
 public:
  using Event = std::pair<uint32_t, std::string>;  // callback, message JSON

  // The document shown now; a channel made for a call remembers it.
  uint64_t document() const { return document_; }
  // A new document replaced the page: what the earlier ones left is dropped.
  void new_document();
  // Kept only when `document` is still the one shown.
  void queue(uint64_t document, uint32_t callback, std::string json);
  void forget(uint32_t callback);
  bool empty() const { return queued_.empty(); }
  // Everything queued, oldest first; the queue is left empty.
  std::vector<Event> take();

 private:
  uint64_t document_ = 0;
  std::vector<Event> queued_;
};

}  // namespace velmo::shell
