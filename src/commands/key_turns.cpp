/*
 * Orders entries per key: tickets fix the order, enter admits entries strictly in ticket order
 * into one queue per key, and an entry heading all its queues has its start action handed back.
 * Leave removes the entry and hands back any successor now heading all of its own queues. All
 * state sits under one mutex, and start actions are only returned, never run, inside it.
 */
#include "commands/key_turns.hpp"

#include <algorithm>
#include <utility>

namespace velmo::commands {

KeyTurns::Ticket KeyTurns::draw() {
  std::lock_guard lock(mutex_);
  return next_drawn_++;
}

std::vector<KeyTurns::Start> KeyTurns::enter(Ticket ticket, std::vector<std::string> keys, Start start) {
  std::ranges::sort(keys);
  // Sorting then dropping neighbours leaves each key once, so a ticket is never pushed twice onto
  // one queue.
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  std::vector<Start> due;
  std::lock_guard lock(mutex_);
  if (closed_) return due;  // `start` is released unrun once the lock is gone
  entries_.emplace(ticket, Entry{std::move(keys), std::move(start)});
  // Tickets that entered before an earlier one are admitted, in order, once the gap is filled.
  while (next_admitted_ < next_drawn_ && entries_.contains(next_admitted_)) admit(next_admitted_++, due);
  return due;
}

void KeyTurns::admit(Ticket ticket, std::vector<Start>& due) {
  Entry& entry = entries_.at(ticket);
  for (const auto& key : entry.keys) queues_[key].push_back(ticket);
  // An entry with no keys passes all_of over an empty list, so it starts at once.
  if (first_in_all_queues(ticket, entry)) due.push_back(std::exchange(entry.start, nullptr));
}

bool KeyTurns::first_in_all_queues(Ticket ticket, const Entry& entry) const {
  return std::ranges::all_of(entry.keys, [&](const auto& key) { return queues_.at(key).front() == ticket; });
}

std::vector<KeyTurns::Start> KeyTurns::leave(Ticket ticket) {
  std::vector<Start> due;
  std::lock_guard lock(mutex_);
  const auto found = entries_.find(ticket);
  if (found == entries_.end()) return due;
  const std::vector<std::string> keys = std::move(found->second.keys);
  entries_.erase(found);
  for (const auto& key : keys) {
    auto queue = queues_.find(key);
    if (queue == queues_.end()) continue;
    std::erase(queue->second, ticket);
    if (queue->second.empty()) {
      queues_.erase(queue);
      continue;
    }
    const auto next = entries_.find(queue->second.front());
    if (next != entries_.end() && next->second.start && first_in_all_queues(next->first, next->second))
      due.push_back(std::exchange(next->second.start, nullptr));
  }
  return due;
}

std::vector<KeyTurns::Start> KeyTurns::close() {
  std::vector<Start> dropped;
  std::lock_guard lock(mutex_);
  closed_ = true;
  for (auto& [ticket, entry] : entries_) {
    if (entry.start) dropped.push_back(std::exchange(entry.start, nullptr));
  }
  return dropped;
}

}  // namespace velmo::commands
