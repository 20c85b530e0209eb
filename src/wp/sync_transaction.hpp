#pragma once
// A trunk sync that happens all or nothing, even when the process dies half-way. What it prepares
// lives in the working copy's administrative folder (`.svn/velmo-sync/pending`), which svn never
// lists and the plan never walks, on trunk's own file system, so that each step into trunk is one
// rename:
//   1. every new content is copied into `pending` (c<N>); trunk is not touched yet;
//   2. the journal (`pending/journal`, written beside and renamed, so it is there whole or not at
//      all) names trunk, the folders to make and each entry;
//   3. the folders are made, each entry's file in trunk is renamed into `pending` (a<N>) and its
//      copy renamed into trunk;
//   4. `pending/done` says the new state is reached; then the files set aside are deleted, the
//      folders that deletions left empty pruned, and `pending` goes.
// Which steps of an entry happened is read back from which names exist, so the journal is written
// once. The next sync or plan of the working copy (recover) finds a `pending` left by a crash:
// without a journal trunk was never touched and `pending` just goes; with a journal and no `done`
// every step is undone in reverse; with `done` the clean-up is finished. A lock per working copy
// (`.svn/velmo-sync/lock`) keeps two syncs apart, in this process or another.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "os/fs_files_replace.hpp"

namespace velmo::wp {

// The `.svn` folder of the working copy that holds `canonical_folder` (the nearest one on the way
// up), or nothing outside a working copy.
std::optional<std::filesystem::path> admin_folder_of(const std::filesystem::path& canonical_folder);

// For a reader of trunk: finishes or undoes an interrupted sync of the working copy whose `.svn`
// folder is `admin`, waiting for a running one; changes nothing when none was interrupted.
std::optional<std::string> recover_interrupted_sync(const std::filesystem::path& admin);

class SyncTransaction {
 public:
  // Takes the working copy's sync lock, settles an interrupted sync, and opens an empty `pending`.
  // Trunk must lie on the file system of `admin`: a rename cannot carry a file across.
  static std::expected<SyncTransaction, std::string> begin(const std::filesystem::path& admin,
                                                           const std::filesystem::path& trunk);
  SyncTransaction(SyncTransaction&& other) noexcept;
  SyncTransaction& operator=(SyncTransaction&&) = delete;
  ~SyncTransaction();  // removes what was staged when carry_out() never ran

  // Paths are plan paths that the sync accepted, relative to trunk. The folder is made before the
  // copies go in; folders are listed top-down, each once.
  void make_folder(std::string relative);
  // Notes a copy of the source; it replaces or adds trunk's file at carry_out().
  void add_copy(std::filesystem::path source, std::string relative);
  // Copies every source noted into `pending`, a few at once on threads of its own (each file is
  // small; the time goes into the system calls). A failure answers "No se pudo copiar {path}: {}"
  // for the first failing copy in the order noted.
  std::optional<std::string> stage_copies();
  // Trunk's file is removed at carry_out().
  void remove(std::string relative);

  // Writes the journal and carries out every step in the order given (folders, then copies and
  // removals); on a failure undoes what was done and answers the error text: "No se pudo crear
  // {folder}: {}", "No se pudo copiar {path}: {}" or "No se pudo borrar {path}: {}".
  std::optional<std::string> carry_out();

 private:
  SyncTransaction(os::FileLock lock, std::filesystem::path pending, std::filesystem::path trunk)
      : lock_(std::move(lock)), pending_(std::move(pending)), trunk_(std::move(trunk)) {}
  struct Entry {
    std::string relative;
    std::filesystem::path source;  // empty: a removal
    bool copy() const { return !source.empty(); }
  };
  os::FileLock lock_;
  std::filesystem::path pending_;
  std::filesystem::path trunk_;
  std::vector<std::string> folders_;
  std::vector<Entry> entries_;
  bool settled_ = false;
};

}  // namespace velmo::wp
