#pragma once
// Changes to files below a folder that happen all together or not at all. New contents are
// staged beside their targets first; only then are they renamed into place, the files they
// replace and the files to remove being moved aside under names of their own. Until commit() the
// journal of these steps is undone in reverse, so a failure anywhere leaves the folder as it was.
// Targets are only ever renamed, never written into: a hard link of a replaced file keeps its bytes.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velmo::wp {

class StagedChanges {
 public:
  StagedChanges() = default;
  ~StagedChanges();  // undoes everything not committed
  StagedChanges(const StagedChanges&) = delete;
  StagedChanges& operator=(const StagedChanges&) = delete;

  // Creates `folder` and its missing parents, remembering each folder made. The failure names
  // the operating system's reason.
  std::optional<std::string> make_folders(const std::filesystem::path& folder);
  // Copies `source` to a new file beside `target`; the handle names it in place().
  struct Staged {
    size_t index;
  };
  std::expected<Staged, std::string> stage_copy(const std::filesystem::path& source,
                                                const std::filesystem::path& target);
  // Puts a staged copy at its target, moving a file found there aside.
  std::optional<std::string> place(Staged staged);
  // Moves the file away from `target`; removed for good at commit().
  std::optional<std::string> remove(const std::filesystem::path& target);
  // Keeps the changes: the files moved aside are deleted.
  void commit();

 private:
  enum class Step { made_folder, staged, moved_aside, placed };
  struct Entry {
    Step step;
    std::filesystem::path path;   // the folder made, the staged copy, the place moved aside, the target placed
    std::filesystem::path other;  // staged: its target; moved aside: its original place
  };
  void undo();
  std::vector<Entry> journal_;
};

}  // namespace velmo::wp
