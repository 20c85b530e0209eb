// Progress messages queued for the GTK page: a reload's new document never gets what a channel of
// the earlier document sends, even to a callback of the same number.
#include <gtest/gtest.h>

#include "shell/page_events.hpp"

namespace velmo::shell {
namespace {

using Events = std::vector<PageEvents::Event>;

TEST(PageEvents, AnEarlierDocumentsProgressNeverReachesTheNextOne) {
  PageEvents events;
  const uint64_t before = events.document();  // an update's channel, callback 1
  events.queue(before, 1, R"({"index":0})");
  events.new_document();  // the page reloads before the page fetched it
  const uint64_t after = events.document();
  events.queue(before, 1, R"({"index":1})");  // the update goes on sending
  events.queue(after, 1, R"({"index":0,"new":true})");
  EXPECT_EQ(events.take(), (Events{{1, R"({"index":0,"new":true})"}}));
  EXPECT_TRUE(events.empty());
}

TEST(PageEvents, QueuedInOrderAndForgottenPerCallback) {
  PageEvents events;
  const uint64_t shown = events.document();
  events.queue(shown, 1, "a");
  events.queue(shown, 2, "b");
  events.queue(shown, 1, "c");
  events.forget(1);
  EXPECT_EQ(events.take(), (Events{{2, "b"}}));
}

}  // namespace
}  // namespace velmo::shell
