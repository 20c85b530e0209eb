#include "lib/task_pool.hpp"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace velmo {

// Kept alive by every worker, so an abandoned worker never touches freed state.
struct TaskPool::Shared {
  struct Queue {
    std::condition_variable ready;
    std::deque<Task> tasks;
  };
  std::mutex mutex;
  Queue lanes[2];  // indexed by Lane
  bool stopping = false;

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
  // Outside the lock: a task's captures may do work when released.
  dropped[0].clear();
  dropped[1].clear();
  for (auto& worker : workers_) {
    if (on_destroy_ == OnDestroy::abandon) worker.detach();
  }
  // Remaining jthreads join here.
}

void TaskPool::post(Task task, Lane lane) {
  auto& queue = shared_->of(lane);
  {
    std::lock_guard lock(shared_->mutex);
    if (shared_->stopping) return;
    queue.tasks.push_back(std::move(task));
  }
  queue.ready.notify_one();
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

}  // namespace velmo
