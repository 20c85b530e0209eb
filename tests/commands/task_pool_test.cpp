#include "commands/task_pool.hpp"

#include "commands/key_turns.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <chrono>
#include <future>
#include <latch>
#include <mutex>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <thread>

namespace velmo::commands {
namespace {

using namespace std::chrono_literals;

TEST(TaskPool, RunsEveryPostedTaskOnce) {
  std::atomic<int> runs{0};
  {
    TaskPool pool(4);
    std::latch done(200);
    for (int i = 0; i < 200; ++i) {
      pool.post([&] {
        runs++;
        done.count_down();
      });
    }
    done.wait();
  }
  EXPECT_EQ(runs.load(), 200);
}

TEST(TaskPool, ABlockedTaskDoesNotHoldBackOthers) {
  TaskPool pool(2);
  std::promise<void> release;
  auto released = release.get_future().share();
  std::promise<void> fast_ran;
  pool.post([released] { released.wait(); });
  pool.post([&] { fast_ran.set_value(); });
  EXPECT_EQ(fast_ran.get_future().wait_for(5s), std::future_status::ready);
  release.set_value();
}

TEST(TaskPool, AThrowingTaskKeepsItsWorker) {
  TaskPool pool(1);
  pool.post([] { throw std::runtime_error("boom"); });
  std::promise<void> after;
  pool.post([&] { after.set_value(); });
  EXPECT_EQ(after.get_future().wait_for(5s), std::future_status::ready);
}

TEST(TaskPool, DestroyingWaitsForRunningTasksAndDropsQueuedOnes) {
  std::atomic<bool> finished{false};
  std::atomic<int> queued_runs{0};
  std::latch started(1);
  {
    TaskPool pool(1);
    pool.post([&] {
      started.count_down();
      std::this_thread::sleep_for(100ms);
      finished = true;
    });
    started.wait();
    for (int i = 0; i < 5; ++i) pool.post([&] { queued_runs++; });
  }
  EXPECT_TRUE(finished.load());
  EXPECT_EQ(queued_runs.load(), 0);
}

TEST(TaskPool, HasSeveralWorkersByDefault) { EXPECT_GE(TaskPool::default_size(), 8u); }

}  // namespace
}  // namespace velmo::commands

namespace velmo::commands {
namespace {

// Blocks the tasks that wait on it until it opens; it opens at the latest when it goes, so a failed
// assertion ends the test instead of leaving a pool's join hanging.
class Gate {
 public:
  Gate() : opened_(open_.get_future().share()) {}
  ~Gate() { open(); }
  void open() {
    std::call_once(once_, [&] { open_.set_value(); });
  }
  std::shared_future<void> opened() const { return opened_; }

 private:
  std::promise<void> open_;
  std::shared_future<void> opened_;
  std::once_flag once_;
};

TEST(TaskPool, TheLocalLaneRunsWhileEverySharedWorkerIsBlocked) {
  std::promise<void> local_ran;
  TaskPool pool(2);
  Gate gate;  // opened before the pool joins its workers
  for (int i = 0; i < 3; ++i) pool.post([opened = gate.opened()] { opened.wait(); });
  pool.post([&] { local_ran.set_value(); }, TaskPool::Lane::local);
  // The bound only keeps a broken pool from hanging the run; the local task starts at once.
  EXPECT_EQ(local_ran.get_future().wait_for(30s), std::future_status::ready);
  gate.open();
}

// Runs every start action it is handed and records which entries have started, in order.
class Started {
 public:
  KeyTurns::Start of(int id) {
    return [this, id] { order.push_back(id); };
  }
  void run(std::vector<KeyTurns::Start> due) {
    for (auto& start : due) start();
  }
  std::vector<int> order;
};

TEST(KeyTurns, EntriesGoInTicketOrderPerKeyAndNeverWaitForOtherKeys) {
  KeyTurns turns;
  Started started;
  std::vector<KeyTurns::Ticket> t;
  for (int i = 0; i < 6; ++i) t.push_back(turns.draw());
  // Keys found late still keep the ticket's place: 1 and 2 enter before 0 and wait for it.
  started.run(turns.enter(t[2], {"wc-c", "wc-a"}, started.of(2)));
  started.run(turns.enter(t[1], {"wc-b", "wc-b"}, started.of(1)));
  EXPECT_EQ(started.order, std::vector<int>{});
  started.run(turns.enter(t[0], {"wc-a"}, started.of(0)));
  EXPECT_EQ(started.order, (std::vector<int>{0, 1}));  // "wc-b" is nobody else's
  // 3 came after 2, which waits for "wc-a" and is ahead of it on "wc-c"; 4 has no key at all.
  started.run(turns.enter(t[3], {"wc-c"}, started.of(3)));
  started.run(turns.enter(t[4], {}, started.of(4)));
  started.run(turns.enter(t[5], {"wc-b"}, started.of(5)));
  EXPECT_EQ(started.order, (std::vector<int>{0, 1, 4}));
  started.run(turns.leave(t[1]));
  EXPECT_EQ(started.order, (std::vector<int>{0, 1, 4, 5}));
  started.run(turns.leave(t[0]));
  EXPECT_EQ(started.order, (std::vector<int>{0, 1, 4, 5, 2}));
  started.run(turns.leave(t[2]));
  EXPECT_EQ(started.order, (std::vector<int>{0, 1, 4, 5, 2, 3}));
  for (const auto ticket : {t[3], t[4], t[5]}) EXPECT_TRUE(turns.leave(ticket).empty());
  // Everything has left: a new entry on any key starts at once.
  const auto again = turns.draw();
  started.run(turns.enter(again, {"wc-a", "wc-c"}, started.of(6)));
  EXPECT_EQ(started.order.back(), 6);
}

TEST(KeyTurns, ClosingDropsWhatHasNotStarted) {
  KeyTurns turns;
  Started started;
  const auto first = turns.draw(), second = turns.draw(), third = turns.draw();
  started.run(turns.enter(first, {"wc"}, started.of(1)));
  started.run(turns.enter(second, {"wc"}, started.of(2)));
  EXPECT_EQ(turns.close().size(), 1u);
  started.run(turns.enter(third, {}, started.of(3)));
  started.run(turns.leave(first));
  EXPECT_EQ(started.order, std::vector<int>{1});
}

TEST(TaskPool, TasksInTurnRunInPostOrderPerKeyAndWaitingHoldsNoWorker) {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<int> order;
  std::promise<void> other_key_ran, plain_ran;
  {
    TaskPool pool(2);
    Gate gate;  // opened before the pool joins its workers
    const auto on_wc = [] { return std::vector<std::string>{"wc"}; };
    // One task holds "wc" until the gate opens; forty more wait behind it, on two workers.
    pool.post_in_turn(on_wc, [opened = gate.opened()] { opened.wait(); });
    for (int i = 0; i < 40; ++i) {
      pool.post_in_turn(on_wc, [&, i] {
        std::lock_guard lock(mutex);
        order.push_back(i);
        changed.notify_all();
      });
    }
    // The waiting tasks hold no worker: a task on another key and a plain one both run.
    pool.post_in_turn([] { return std::vector<std::string>{"other"}; }, [&] { other_key_ran.set_value(); });
    pool.post([&] { plain_ran.set_value(); });
    EXPECT_EQ(other_key_ran.get_future().wait_for(30s), std::future_status::ready);
    EXPECT_EQ(plain_ran.get_future().wait_for(30s), std::future_status::ready);
    gate.open();
    std::unique_lock lock(mutex);
    EXPECT_TRUE(changed.wait_for(lock, 60s, [&] { return order.size() == 40; })) << order.size();
  }
  std::vector<int> expected(40);
  std::iota(expected.begin(), expected.end(), 0);
  EXPECT_EQ(order, expected);
}

}  // namespace
}  // namespace velmo::commands
