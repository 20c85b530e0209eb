#pragma once
// Exclusive holds on named keys: a hold of a set of keys waits until no other hold has any of them,
// then takes them all at once (so two holds never wait for each other in a cycle).
//
// The command layer uses it to run the commands that change a working copy one at a time per
// working-copy root: svn's own working-copy lock turns a second writer away, and "svn cleanup"
// breaks the lock of a running update instead of waiting for it.
#include <condition_variable>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

namespace velmo {

class KeyLocks {
 public:
  class Hold {
   public:
    Hold(Hold&& other) noexcept : owner_(other.owner_), keys_(std::move(other.keys_)) { other.owner_ = nullptr; }
    Hold& operator=(Hold&&) = delete;
    Hold(const Hold&) = delete;
    ~Hold() {
      if (owner_) owner_->release(keys_);
    }

   private:
    friend class KeyLocks;
    Hold(KeyLocks* owner, std::vector<std::string> keys) : owner_(owner), keys_(std::move(keys)) {}
    KeyLocks* owner_;
    std::vector<std::string> keys_;
  };

  // Blocks until none of the keys is held, then holds them until the Hold is released. Repeated
  // keys count once; an empty set holds nothing and never waits.
  Hold hold(std::vector<std::string> keys);

 private:
  void release(const std::vector<std::string>& keys);
  std::mutex mutex_;
  std::condition_variable released_;
  std::unordered_set<std::string> held_;
};

}  // namespace velmo
