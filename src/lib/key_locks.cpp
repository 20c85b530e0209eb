/*
 * Holds sets of keys under one mutex: hold waits until none of its keys is held, then takes them
 * all; release frees them.
 */
#include "lib/key_locks.hpp"

#include <algorithm>

namespace velmo {

KeyLocks::Hold KeyLocks::hold(std::vector<std::string> keys) {
  std::ranges::sort(keys);
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  if (keys.empty()) return Hold(nullptr, {});
  std::unique_lock lock(mutex_);
  released_.wait(lock,
                 [&] { return std::ranges::none_of(keys, [&](const auto& key) { return held_.contains(key); }); });
  held_.insert(keys.begin(), keys.end());
  return Hold(this, std::move(keys));
}

void KeyLocks::release(const std::vector<std::string>& keys) {
  {
    std::lock_guard lock(mutex_);
    for (const auto& key : keys) held_.erase(key);
  }
  // Wakes every waiter, since each one waits on its own set of keys.
  released_.notify_all();
}

}  // namespace velmo
