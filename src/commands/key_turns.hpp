#pragma once
// Turns on named keys, taken in the order the tickets were drawn: an entry runs once every entry
// of an earlier ticket that shares one of its keys has left. Waiting costs no thread: an entry is
// a start action kept in a queue per key, and the call that lets it go hands that action back to
// its caller to run.
//
// The command layer uses it to run the commands that change a working copy one at a time per
// working-copy root, in the order the calls came: svn's own working-copy lock turns a second
// writer away, "svn cleanup" breaks the lock of a running update instead of waiting for it, and a
// revert sent after an add must not run first.
//
// Every entry is queued on all its keys at once, in ticket order, so the queues agree on the order
// of any two entries and no two ever wait for each other.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace velmo::commands {

class KeyTurns {
 public:
  using Ticket = std::uint64_t;
  using Start = std::move_only_function<void()>;

  // The next place in the order; drawn when the call arrives, before its keys are known.
  Ticket draw();

  // Queues the entry of `ticket` on its keys (repeats count once; no key: it waits for nobody). It
  // is admitted only after every earlier ticket has entered, so its place is the ticket's, however
  // late its keys were found. Answers the start actions of the entries whose turn has come,
  // to be run by the caller outside any lock: this one's, and those an earlier gap held back.
  std::vector<Start> enter(Ticket ticket, std::vector<std::string> keys, Start start);

  // The entry of `ticket`, which was started, has ended: answers the start actions of the entries
  // that were waiting for it and now wait for nobody.
  std::vector<Start> leave(Ticket ticket);

  // Drops every entry that has not started (their start actions are answered unrun, to be
  // released outside any lock) and every later one.
  std::vector<Start> close();

 private:
  struct Entry {
    std::vector<std::string> keys;
    Start start;  // empty once started
  };
  void admit(Ticket ticket, std::vector<Start>& due);
  bool first_in_all_queues(Ticket ticket, const Entry& entry) const;

  std::mutex mutex_;
  Ticket next_drawn_ = 0;
  Ticket next_admitted_ = 0;
  bool closed_ = false;
  std::map<Ticket, Entry> entries_;  // entered, not yet left
  std::unordered_map<std::string, std::deque<Ticket>> queues_;
};

}  // namespace velmo::commands
