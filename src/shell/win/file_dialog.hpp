#pragma once
// The native open, folder and save dialogs (IFileOpenDialog / IFileSaveDialog).
#include <windows.h>

#include <string>
#include <vector>

#include "shell/service.hpp"

namespace velmo::shell::win {

// Shows the dialog modal to owner and returns the chosen paths (UTF-8); empty on cancel or when
// the dialog cannot be shown. Runs its own message loop while it is open.
std::vector<std::string> run_file_dialog(HWND owner, const DialogRequest& request);

}  // namespace velmo::shell::win
