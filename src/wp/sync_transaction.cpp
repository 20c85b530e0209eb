#include "wp/sync_transaction.hpp"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <thread>
#include <unordered_set>
#include <ranges>
#include <utility>

#include "os/utf8_path.hpp"
#include "wp/fs_text.hpp"
#include "wp/sync.hpp"

namespace velmo::wp {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view journal_header = "velmo-sync 1";

// A path inside the journal: the platform's own bytes on POSIX (a folder name need not be UTF-8
// there), UTF-8 on Windows; U+0000 never occurs in a path, so it separates the fields.
std::string journal_text(const fs::path& path) {
#ifdef _WIN32
  return os::utf8_from_path(path);
#else
  return path.native();
#endif
}

fs::path journal_path(const std::string& text) {
#ifdef _WIN32
  return os::path_from_utf8(text);
#else
  return fs::path(text);
#endif
}

bool exists_here(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

fs::path copy_name(const fs::path& pending, size_t index) { return pending / ("c" + std::to_string(index)); }
fs::path aside_name(const fs::path& pending, size_t index) { return pending / ("a" + std::to_string(index)); }

// Runs `work(thread, begin, end)` over contiguous slices of [0, count), one per thread, on up to
// four threads (this one included), joined before it returns. Each file step is small and the
// time goes into system calls, so a few of them at once finish sooner; a small count runs here
// alone. Answers the slice size (the slice of item k is k / size).
constexpr size_t max_threads = 4;

template <typename Work>
size_t in_slices(size_t count, Work work) {
  constexpr size_t per_thread = 256;
  const size_t threads = std::clamp<size_t>(std::min<size_t>(std::thread::hardware_concurrency(), max_threads), 1,
                                            std::max<size_t>(1, count / per_thread));
  const size_t slice = std::max<size_t>(1, (count + threads - 1) / threads);
  std::vector<std::jthread> helpers;
  for (size_t t = 1; t < threads; ++t) helpers.emplace_back(work, t, t * slice, std::min(count, (t + 1) * slice));
  work(0, 0, std::min(count, slice));
  return slice;
}

// What the journal says: trunk, the folders to make, and each entry ('C' a copy, 'D' a removal).
struct Journal {
  fs::path trunk;
  std::vector<std::string> folders;
  std::vector<std::pair<char, std::string>> entries;
};

std::string journal_bytes(const Journal& journal) {
  std::string out(journal_header);
  out += '\0';
  out += journal_text(journal.trunk);
  out += '\0';
  for (const auto& folder : journal.folders) {
    out += "F";
    out += '\0';
    out += folder;
    out += '\0';
  }
  for (const auto& [kind, relative] : journal.entries) {
    out += kind;
    out += '\0';
    out += relative;
    out += '\0';
  }
  return out;
}

std::optional<Journal> parse_journal(const std::string& bytes) {
  std::vector<std::string_view> fields;
  for (size_t start = 0; start < bytes.size();) {
    const size_t end = bytes.find('\0', start);
    if (end == std::string::npos) return std::nullopt;
    fields.emplace_back(bytes.data() + start, end - start);
    start = end + 1;
  }
  if (fields.size() < 2 || fields[0] != journal_header || fields.size() % 2 != 0) return std::nullopt;
  Journal journal{journal_path(std::string(fields[1])), {}, {}};
  for (size_t i = 2; i < fields.size(); i += 2) {
    const std::string_view kind = fields[i];
    // Only paths the sync itself accepted go into a journal; one that is not is no journal of ours.
    if (!safe_join(journal.trunk, fields[i + 1])) return std::nullopt;
    if (kind == "F") {
      journal.folders.emplace_back(fields[i + 1]);
    } else if (kind == "C" || kind == "D") {
      journal.entries.emplace_back(kind[0], std::string(fields[i + 1]));
    } else {
      return std::nullopt;
    }
  }
  return journal;
}

std::optional<std::string> write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) return "No se pudo escribir " + os::utf8_from_path(path);
  return std::nullopt;
}

// Removes the folders that the removals left empty, from each target's parent up to (not
// including) the trunk folder; a folder that holds anything, or cannot be removed, stays, and so
// do the folders above it. Each folder is looked at once, the deepest first. A '.' level names no
// folder of its own.
void prune_empty_folders(const fs::path& trunk, const std::vector<std::string_view>& removed) {
  std::vector<std::string> folders;  // '/'-joined levels
  for (const auto relative : removed) {
    std::string levels;
    for (size_t start = 0;;) {
      const size_t slash = relative.find('/', start);
      if (slash == std::string_view::npos) break;
      const std::string_view level = relative.substr(start, slash - start);
      if (level != ".") {
        if (!levels.empty()) levels += '/';
        levels += level;
        folders.push_back(levels);
      }
      start = slash + 1;
    }
  }
  auto depth = [](const std::string& folder) { return std::count(folder.begin(), folder.end(), '/'); };
  std::sort(folders.begin(), folders.end(), [&](const std::string& a, const std::string& b) {
    const auto da = depth(a), db = depth(b);
    return da != db ? da > db : a < b;
  });
  folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
  std::unordered_set<std::string> kept;  // folders that stay, and so every folder above them
  for (const auto& folder : folders) {
    const size_t slash = folder.rfind('/');
    const std::string parent = slash == std::string::npos ? std::string() : folder.substr(0, slash);
    if (kept.contains(folder)) {
      kept.insert(parent);
      continue;
    }
    const fs::path place = *safe_join(trunk, folder);
    std::error_code ec;
    if (!fs::is_empty(place, ec) || ec || !fs::remove(place, ec) || ec) kept.insert(parent);
  }
}

// Removes `pending` once what it holds is of no more use; the journal goes first, so a crash
// half-way through leaves a `pending` without one, which is thrown away as it is.
std::optional<std::string> remove_pending(const fs::path& pending) {
  std::error_code ec;
  fs::remove(pending / "journal", ec);
  if (!ec) fs::remove_all(pending, ec);
  if (ec) return "No se pudo borrar " + os::utf8_from_path(pending) + ": " + fs_error_text(ec);
  return std::nullopt;
}

// The new state is reached: the folders that removals emptied go, then what was set aside (the
// names given, then whatever else `pending` holds).
void finish(const fs::path& pending, const Journal& journal, const std::vector<fs::path>& set_aside = {}) {
  std::vector<std::string_view> removed;
  for (const auto& [kind, relative] : journal.entries) {
    if (kind == 'D') removed.push_back(relative);
  }
  prune_empty_folders(journal.trunk, removed);
  in_slices(set_aside.size(), [&](size_t, size_t begin, size_t end) {
    for (size_t k = begin; k < end; ++k) {
      std::error_code ec;
      fs::remove(set_aside[k], ec);
    }
  });
  (void)remove_pending(pending);
}

// Undoes the steps of the journal in reverse, reading from the names that exist how far each
// entry got: a copy gone from `pending` is in trunk and goes back, then a file set aside in
// `pending` returns to trunk. Each undo is a rename, so running this again after a crash in the
// middle of it finds those entries done. Best effort: a step that fails does not stop the others,
// and `pending` then stays for the next try. Answers the first failure.
std::optional<std::string> undo(const fs::path& pending, const Journal& journal) {
  std::optional<std::string> failure;
  auto note = [&](const std::string& relative, const std::expected<void, std::string>& step) {
    if (!step && !failure) failure = relative + ": " + step.error();
  };
  for (size_t i = journal.entries.size(); i-- > 0;) {
    const auto& [kind, relative] = journal.entries[i];
    const auto target = safe_join(journal.trunk, relative);
    if (const fs::path copy = copy_name(pending, i); kind == 'C' && !exists_here(copy) && exists_here(*target)) {
      note(relative, os::rename_replacing(*target, copy));
    }
    if (const fs::path aside = aside_name(pending, i); exists_here(aside)) {
      note(relative, os::rename_replacing(aside, *target));
    }
  }
  for (const auto& folder : std::views::reverse(journal.folders)) {
    std::error_code ec;
    fs::remove(*safe_join(journal.trunk, folder), ec);
  }
  if (failure) return failure;
  return remove_pending(pending);
}

// Brings a `pending` left behind to an end, as the header above says; the caller holds the lock.
std::optional<std::string> settle(const fs::path& pending) {
  if (!exists_here(pending)) return std::nullopt;
  std::error_code ec;
  if (!exists_here(pending / "journal")) return remove_pending(pending);
  const auto bytes = read_file_bytes(pending / "journal");
  const auto journal = bytes ? parse_journal(*bytes) : std::nullopt;
  if (!journal) return "No se pudo leer " + os::utf8_from_path(pending / "journal");
  if (exists_here(pending / "done")) {
    finish(pending, *journal);
    return std::nullopt;
  }
  if (auto failure = undo(pending, *journal)) {
    return "No se pudo deshacer la sincronización interrumpida de " + os::utf8_from_path(journal->trunk) + ": " +
           *failure;
  }
  return std::nullopt;
}

}  // namespace

std::optional<fs::path> admin_folder_of(const fs::path& canonical_folder) {
  for (fs::path place = canonical_folder;; place = place.parent_path()) {
    std::error_code ec;
    if (fs::is_directory(place / ".svn", ec)) return place / ".svn";
    if (place == place.parent_path() || place.empty()) return std::nullopt;
  }
}

std::optional<std::string> recover_interrupted_sync(const fs::path& admin) {
  const fs::path area = admin / "velmo-sync";
  if (!exists_here(area / "pending")) return std::nullopt;
  auto lock = os::lock_file(area / "lock");
  if (!lock) return "No se pudo abrir " + os::utf8_from_path(area / "lock") + ": " + lock.error();
  return settle(area / "pending");
}

std::expected<SyncTransaction, std::string> SyncTransaction::begin(const fs::path& admin, const fs::path& trunk) {
  const fs::path area = admin / "velmo-sync";
  std::error_code ec;
  if (!fs::create_directory(area, ec) && ec)
    return std::unexpected("No se pudo crear " + os::utf8_from_path(area) + ": " + fs_error_text(ec));
  auto lock = os::lock_file(area / "lock");
  if (!lock) return std::unexpected("No se pudo abrir " + os::utf8_from_path(area / "lock") + ": " + lock.error());
  const fs::path pending = area / "pending";
  if (auto failure = settle(pending)) return std::unexpected(std::move(*failure));
  const auto trunk_id = file_id(trunk);
  const auto area_id = file_id(area);
  if (!trunk_id || !area_id || trunk_id->device != area_id->device) {
    return std::unexpected(os::utf8_from_path(trunk) + " está en otro sistema de archivos que " +
                           os::utf8_from_path(admin) + "; Velmo no puede cambiarlo todo de una vez.");
  }
  if (!fs::create_directory(pending, ec))
    return std::unexpected("No se pudo crear " + os::utf8_from_path(pending) + ": " + fs_error_text(ec));
  return SyncTransaction(std::move(*lock), pending, trunk);
}

SyncTransaction::SyncTransaction(SyncTransaction&& other) noexcept
    : lock_(std::move(other.lock_)),
      pending_(std::move(other.pending_)),
      trunk_(std::move(other.trunk_)),
      folders_(std::move(other.folders_)),
      entries_(std::move(other.entries_)),
      settled_(std::exchange(other.settled_, true)) {}

SyncTransaction::~SyncTransaction() {
  if (settled_) return;
  // Nothing of trunk was touched before carry_out().
  std::error_code ec;
  fs::remove_all(pending_, ec);
}

void SyncTransaction::make_folder(std::string relative) { folders_.push_back(std::move(relative)); }

void SyncTransaction::add_copy(fs::path source, std::string relative) {
  entries_.push_back({std::move(relative), std::move(source)});
}

std::optional<std::string> SyncTransaction::stage_copies() {
  std::vector<size_t> copies;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].copy()) copies.push_back(i);
  }
  std::atomic<size_t> first_failure{copies.size()};
  std::vector<std::optional<std::string>> failures(max_threads);
  const size_t slice = in_slices(copies.size(), [&](size_t t, size_t begin, size_t end) {
    for (size_t k = begin; k < end && k < first_failure.load(std::memory_order_relaxed); ++k) {
      const size_t i = copies[k];
      if (auto copied = os::copy_to_new_file(entries_[i].source, copy_name(pending_, i)); !copied) {
        failures[t] = "No se pudo copiar " + entries_[i].relative + ": " + copied.error();
        for (size_t seen = first_failure.load(); k < seen && !first_failure.compare_exchange_weak(seen, k);) {
        }
        return;
      }
    }
  });
  if (first_failure.load() == copies.size()) return std::nullopt;
  return failures[first_failure.load() / slice];
}

void SyncTransaction::remove(std::string relative) { entries_.push_back({std::move(relative), {}}); }

std::optional<std::string> SyncTransaction::carry_out() {
  settled_ = true;
  Journal journal{trunk_, folders_, {}};
  journal.entries.reserve(entries_.size());
  for (const auto& entry : entries_) journal.entries.emplace_back(entry.copy() ? 'C' : 'D', entry.relative);
  std::error_code ec;
  if (auto failure = write_file(pending_ / "journal.new", journal_bytes(journal))) {
    fs::remove_all(pending_, ec);
    return failure;
  }
  if (auto renamed = os::rename_replacing(pending_ / "journal.new", pending_ / "journal"); !renamed) {
    fs::remove_all(pending_, ec);
    return "No se pudo escribir " + os::utf8_from_path(pending_ / "journal") + ": " + renamed.error();
  }

  // From here on trunk changes; any failure is undone from the journal, as after a crash.
  auto fail = [&](std::string text) -> std::optional<std::string> {
    (void)undo(pending_, journal);
    return text;
  };
  for (const auto& folder : folders_) {
    const fs::path place = *safe_join(trunk_, folder);
    if (!fs::create_directory(place, ec) && ec)
      return fail("No se pudo crear " + os::utf8_from_path(place) + ": " + fs_error_text(ec));
  }
  std::vector<fs::path> set_aside;
  set_aside.reserve(entries_.size());
  for (size_t i = 0; i < entries_.size(); ++i) {
    const auto& entry = entries_[i];
    const fs::path target = *safe_join(trunk_, entry.relative);
    if (entry.copy()) {
      auto aside = os::rename_if_present(target, aside_name(pending_, i));
      if (!aside) return fail("No se pudo copiar " + entry.relative + ": " + aside.error());
      if (*aside) set_aside.push_back(aside_name(pending_, i));
      if (auto placed = os::rename_replacing(copy_name(pending_, i), target); !placed)
        return fail("No se pudo copiar " + entry.relative + ": " + placed.error());
    } else if (auto aside = os::rename_replacing(target, aside_name(pending_, i)); !aside) {
      return fail("No se pudo borrar " + entry.relative + ": " + aside.error());
    } else {
      set_aside.push_back(aside_name(pending_, i));
    }
  }
  if (auto failure = write_file(pending_ / "done", {})) return fail(std::move(*failure));
  finish(pending_, journal, set_aside);
  return std::nullopt;
}

}  // namespace velmo::wp
