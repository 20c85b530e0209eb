/*
 * Shows the system open, folder or save dialog and turns what the user picked into UTF-8 paths.
 * run_file_dialog creates the dialog object, sets its options and title, and lets
 * apply_default_path choose the starting folder and file name. It then shows the dialog modally
 * and reads either one result item or, for a multiple open, an item array. The helpers convert
 * between filesystem paths and shell items. Each chosen item that has no file-system path is
 * dropped, so the returned list can be shorter than the selection.
 */
#include "shell/win/file_dialog.hpp"

#include <shobjidl.h>

#include <filesystem>
#include <string_view>

#include "shell/win/com.hpp"

namespace velmo::shell::win {
namespace {

namespace fs = std::filesystem;
using os::utf8_to_wide;
using os::wide_to_utf8;

Com<IShellItem> shell_item(const fs::path& path) {
  Com<IShellItem> item;
  // On failure an empty Com is returned, so callers test it with its bool conversion before using
  // it.
  if (FAILED(SHCreateItemFromParsingName(path.c_str(), nullptr, IID_IShellItem, reinterpret_cast<void**>(item.put()))))
    return {};
  return item;
}

std::string item_path(IShellItem* item) {
  PWSTR name = nullptr;
  // SIGDN_FILESYSPATH fails for items with no file-system path; the empty string tells callers to
  // skip such an item.
  if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &name))) return {};
  std::string out = wide_to_utf8(name);
  CoTaskMemFree(name);
  return out;
}

// \\host\share (or //host/share) and the device namespaces \\?\, \\.\ and \??\: looking at such
// a path reaches another machine over SMB, or a device, before the dialog even shows.
bool names_host_or_device(std::wstring_view path) {
  auto separator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
  if (path.size() >= 2 && separator(path[0]) && separator(path[1])) return true;
  return path.size() >= 4 && separator(path[0]) && path[1] == L'?' && path[2] == L'?' && separator(path[3]);
}

// Where the dialog starts: an existing folder opens in it; a file path opens in its folder with
// its name filled in. The page chooses the path, so one naming a host or device is ignored.
void apply_default_path(IFileDialog* dialog, const std::string& default_path, bool save) {
  auto wide = utf8_to_wide(default_path);
  // Text that is not valid UTF-8, an empty path, or a host or device path leaves the dialog at its
  // own starting place.
  if (!wide || wide->empty() || names_host_or_device(*wide)) return;
  fs::path path(*wide);
  std::error_code ec;
  if (!save && fs::is_directory(path, ec)) {
    if (auto folder = shell_item(path)) dialog->SetFolder(folder.get());
    return;
  }
  // Example: "C:\docs\a.txt" sets folder C:\docs and name a.txt. "a.txt" has no parent, so only
  // the name is set. "C:\docs\" has an empty filename, so only the folder is set. If the folder
  // does not exist, shell_item fails and the folder is left unchanged.
  if (path.has_parent_path())
    if (auto folder = shell_item(path.parent_path())) dialog->SetFolder(folder.get());
  if (path.has_filename()) dialog->SetFileName(path.filename().c_str());
}

}  // namespace

std::vector<std::string> run_file_dialog(HWND owner, const DialogRequest& request) {
  const bool save = request.kind == DialogRequest::Kind::save;
  Com<IFileDialog> dialog;
  const HRESULT created = save ? CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER,
                                                  IID_IFileSaveDialog, reinterpret_cast<void**>(dialog.put()))
                               : CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                                  IID_IFileOpenDialog, reinterpret_cast<void**>(dialog.put()));
  if (FAILED(created) || !dialog) return {};

  FILEOPENDIALOGOPTIONS options = 0;
  dialog->GetOptions(&options);
  // FOS_FORCEFILESYSTEM limits choices to file-system items. FOS_NOCHANGEDIR stops browsing in the
  // dialog from changing the process's current directory.
  options |= FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR;
  if (save) options |= FOS_OVERWRITEPROMPT;
  // The directory and multiple flags apply to open dialogs only; a save request ignores both.
  if (!save && request.directory) options |= FOS_PICKFOLDERS;
  if (!save && request.multiple) options |= FOS_ALLOWMULTISELECT;
  dialog->SetOptions(options);
  const std::string title = request.title.value_or(save ? "Guardar" : "Abrir");
  if (auto wide = utf8_to_wide(title)) dialog->SetTitle(wide->c_str());
  if (request.default_path) apply_default_path(dialog.get(), *request.default_path, save);

  if (FAILED(dialog->Show(owner))) return {};  // cancelled, or it could not be shown
  std::vector<std::string> chosen;
  if (!save && request.multiple) {
    // GetResults exists only on IFileOpenDialog, so the same object is queried for that interface.
    // Each Com releases its reference when the function returns.
    Com<IFileOpenDialog> open;
    Com<IShellItemArray> items;
    if (FAILED(dialog->QueryInterface(IID_IFileOpenDialog, reinterpret_cast<void**>(open.put()))) ||
        FAILED(open->GetResults(items.put())))
      return {};
    DWORD count = 0;
    items->GetCount(&count);
    // An item whose GetItemAt fails, or that has no file-system path, is skipped without ending
    // the loop.
    for (DWORD i = 0; i < count; ++i) {
      Com<IShellItem> item;
      if (SUCCEEDED(items->GetItemAt(i, item.put())))
        if (auto path = item_path(item.get()); !path.empty()) chosen.push_back(std::move(path));
    }
    return chosen;
  }
  Com<IShellItem> item;
  if (SUCCEEDED(dialog->GetResult(item.put())))
    if (auto path = item_path(item.get()); !path.empty()) chosen.push_back(std::move(path));
  return chosen;
}

}  // namespace velmo::shell::win
