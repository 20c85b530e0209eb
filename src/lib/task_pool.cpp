#include "lib/task_pool.hpp"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace velmo {

// Kept alive by every worker, so an abandoned worker never touches freed state.
struct TaskPool::Shared {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<Task> queue;
  bool stopping = false;
};

std::size_t TaskPool::default_size() {
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  return std::clamp<std::size_t>(2 * cores, 8, 32);
}

TaskPool::TaskPool(std::size_t workers, OnDestroy on_destroy)
    : shared_(std::make_shared<Shared>()), on_destroy_(on_destroy) {
  workers = std::max<std::size_t>(workers, 1);
  workers_.reserve(workers);
  for (std::size_t i = 0; i < workers; ++i) {
    workers_.emplace_back([state = shared_] { work(state); });
  }
}

TaskPool::~TaskPool() {
  std::deque<Task> dropped;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stopping = true;
    dropped.swap(shared_->queue);
  }
  shared_->ready.notify_all();
  dropped.clear();  // outside the lock: a task's captures may do work when released
  for (auto& worker : workers_) {
    if (on_destroy_ == OnDestroy::abandon) worker.detach();
  }
  // Remaining jthreads join here.
}

void TaskPool::post(Task task) {
  {
    std::lock_guard lock(shared_->mutex);
    if (shared_->stopping) return;
    shared_->queue.push_back(std::move(task));
  }
  shared_->ready.notify_one();
}

void TaskPool::work(const std::shared_ptr<Shared>& state) {
  for (;;) {
    TaskPool::Task task;
    {
      std::unique_lock lock(state->mutex);
      state->ready.wait(lock, [&] { return state->stopping || !state->queue.empty(); });
      if (state->stopping) return;
      task = std::move(state->queue.front());
      state->queue.pop_front();
    }
    try {
      task();
    } catch (...) {
      // The command frame answers its own failures; nothing may end a worker.
    }
  }
}

}  // namespace velmo
