#include "wp/staged_changes.hpp"

#include <ranges>

#include "platform/os/fs_files_replace.hpp"
#include "wp/fs_text.hpp"

namespace velmo::wp {

namespace fs = std::filesystem;

StagedChanges::~StagedChanges() { undo(); }

std::optional<std::string> StagedChanges::make_folders(const fs::path& folder) {
  // The missing folders, deepest first, then made from the top down.
  std::vector<fs::path> missing;
  std::error_code ec;
  for (fs::path place = folder; !place.empty() && !fs::exists(fs::symlink_status(place, ec));
       place = place.parent_path()) {
    missing.push_back(place);
    if (place == place.parent_path()) break;
  }
  for (const auto& place : std::views::reverse(missing)) {
    if (!fs::create_directory(place, ec) && ec) return fs_error_text(ec);
    journal_.push_back({Step::made_folder, place, {}});
  }
  // A file in the way of a folder lets create_directory answer false without an error.
  if (!fs::is_directory(folder, ec)) return fs_error_text(ec ? ec : std::make_error_code(std::errc::not_a_directory));
  return std::nullopt;
}

std::expected<StagedChanges::Staged, std::string> StagedChanges::stage_copy(const fs::path& source,
                                                                            const fs::path& target) {
  auto staged = os::copy_beside(source, target);
  if (!staged) return std::unexpected(std::move(staged.error()));
  journal_.push_back({Step::staged, std::move(*staged), target});
  return Staged{journal_.size() - 1};
}

std::optional<std::string> StagedChanges::place(Staged staged) {
  const fs::path copy = journal_[staged.index].path;
  const fs::path target = journal_[staged.index].other;
  std::error_code ec;
  if (fs::exists(fs::symlink_status(target, ec))) {
    if (auto failure = remove(target)) return failure;
  }
  if (auto moved = os::rename_replacing(copy, target); !moved) return std::move(moved.error());
  journal_.push_back({Step::placed, target, {}});
  return std::nullopt;
}

std::optional<std::string> StagedChanges::remove(const fs::path& target) {
  auto aside = os::move_aside(target);
  if (!aside) return std::move(aside.error());
  journal_.push_back({Step::moved_aside, std::move(*aside), target});
  return std::nullopt;
}

void StagedChanges::commit() {
  std::error_code ec;
  for (const auto& entry : journal_) {
    if (entry.step == Step::moved_aside) fs::remove(entry.path, ec);
  }
  journal_.clear();
}

// Best effort: a step that cannot be undone does not stop the others.
void StagedChanges::undo() {
  std::error_code ec;
  for (const auto& entry : std::views::reverse(journal_)) {
    switch (entry.step) {
      case Step::placed:
      case Step::staged:
      case Step::made_folder:
        // A staged copy that was placed is gone from its own name already; a folder made here is
        // empty again once what went into it is undone.
        fs::remove(entry.path, ec);
        break;
      case Step::moved_aside:
        (void)os::rename_replacing(entry.path, entry.other);
        break;
    }
  }
  journal_.clear();
}

}  // namespace velmo::wp
