#include "commands/task_pool.hpp"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "commands/key_turns.hpp"

namespace velmo::commands {

// Kept alive by every worker, so an abandoned worker never touches freed state.
struct TaskPool::Shared {
  struct Queue {
    std::condition_variable ready;
    std::deque<Task> tasks;
  };
  std::mutex mutex;
  Queue lanes[2];  // indexed by Lane
  bool stopping = false;
  KeyTurns turns;

  Queue& of(Lane lane) { return lanes[static_cast<std::size_t>(lane)]; }
};

std::size_t TaskPool::default_size() {
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  return std::clamp<std::size_t>(2 * cores, 8, 32);
}

TaskPool::TaskPool(std::size_t workers, OnDestroy on_destroy)
    : shared_(std::make_shared<Shared>()), on_destroy_(on_destroy) {
  workers = std::max<std::size_t>(workers, 1);
  workers_.reserve(workers + local_lane_size);
  for (std::size_t i = 0; i < workers + local_lane_size; ++i) {
    const Lane lane = i < workers ? Lane::shared : Lane::local;
    workers_.emplace_back([state = shared_, lane] { work(state, lane); });
  }
}

TaskPool::~TaskPool() {
  std::deque<Task> dropped[2];
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stopping = true;
    dropped[0].swap(shared_->lanes[0].tasks);
    dropped[1].swap(shared_->lanes[1].tasks);
  }
  for (auto& lane : shared_->lanes) lane.ready.notify_all();
  // Outside the lock: a task's captures may do work when released. The tasks waiting for a turn
  // go too (they hold the pool's state, which would otherwise never be freed).
  dropped[0].clear();
  dropped[1].clear();
  shared_->turns.close().clear();
  for (auto& worker : workers_) {
    if (on_destroy_ == OnDestroy::abandon) worker.detach();
  }
  // Remaining jthreads join here.
}

void TaskPool::post(Task task, Lane lane) { post_on(shared_, std::move(task), lane); }

void TaskPool::post_on(const std::shared_ptr<Shared>& shared, Task task, Lane lane) {
  auto& queue = shared->of(lane);
  {
    std::lock_guard lock(shared->mutex);
    if (shared->stopping) return;  // `task` is released once the lock is gone
    queue.tasks.push_back(std::move(task));
  }
  queue.ready.notify_one();
}

void TaskPool::post_in_turn(FindKeys find_keys, Task task, Lane lane) {
  const auto ticket = shared_->turns.draw();
  post_on(
      shared_,
      [state = shared_, ticket, find_keys = std::move(find_keys), task = std::move(task), lane]() mutable {
        std::vector<std::string> keys;
        try {
          keys = find_keys();
        } catch (...) {
          keys.clear();  // no key: the task itself meets what made the search fail
        }
        // The entry starts by being posted again, so a task never runs on the thread that let it go.
        KeyTurns::Start start = [state, ticket, task = std::move(task), lane]() mutable {
          post_on(
              state, [state, ticket, task = std::move(task)]() mutable { run_in_turn(state, ticket, task); }, lane);
        };
        for (auto& due : state->turns.enter(ticket, std::move(keys), std::move(start))) due();
      },
      lane);
}

void TaskPool::run_in_turn(const std::shared_ptr<Shared>& state, std::uint64_t ticket, Task& task) {
  // The next in turn goes on even when the task throws.
  struct Leave {
    const std::shared_ptr<Shared>& state;
    std::uint64_t ticket;
    ~Leave() {
      for (auto& due : state->turns.leave(ticket)) due();
    }
  } leave{state, ticket};
  task();
}

void TaskPool::work(const std::shared_ptr<Shared>& state, Lane lane) {
  auto& queue = state->of(lane);
  for (;;) {
    TaskPool::Task task;
    {
      std::unique_lock lock(state->mutex);
      queue.ready.wait(lock, [&] { return state->stopping || !queue.tasks.empty(); });
      if (state->stopping) return;
      task = std::move(queue.tasks.front());
      queue.tasks.pop_front();
    }
    try {
      task();
    } catch (...) {
      // The command frame answers its own failures; nothing may end a worker.
    }
  }
}

}  // namespace velmo::commands
