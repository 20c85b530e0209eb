// A helper of the Windows shell tests, run in the same Wine prefix as velmo.exe:
//   shell_helper answer TITLE TEXT   waits for the dialog titled TITLE, types TEXT as its file
//                                    name and presses OK
//   shell_helper cancel TITLE        waits for that dialog and cancels it
//   shell_helper report TITLE FILE   waits for that dialog, writes its file name box's text to
//                                    FILE (UTF-8) and cancels it
//   shell_helper message TITLE FILE  waits for the message box titled TITLE, writes its text to
//                                    FILE (UTF-8) and presses its OK button
//   shell_helper screenshot FILE     writes the whole screen as a 24-bit BMP
// It needs no display of its own: windows are found by title and driven with messages.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

HWND wait_for_window(const wchar_t* title) {
  for (int i = 0; i < 1200; ++i) {  // 60 s
    if (HWND w = FindWindowW(nullptr, title); w && IsWindowVisible(w)) return w;
    Sleep(50);
  }
  return nullptr;
}

// The first visible Edit control among the dialog's children: its file name box.
HWND find_edit(HWND dialog) {
  HWND found = nullptr;
  EnumChildWindows(
      dialog,
      [](HWND child, LPARAM data) -> BOOL {
        wchar_t cls[32];
        GetClassNameW(child, cls, 32);
        if (lstrcmpiW(cls, L"Edit") == 0 && IsWindowVisible(child)) {
          *reinterpret_cast<HWND*>(data) = child;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

int screenshot(const wchar_t* path) {
  const int width = GetSystemMetrics(SM_CXVIRTUALSCREEN), height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
         SRCCOPY);
  GdiFlush();
  const DWORD row = ((width * 3 + 3) / 4) * 4;
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof file + sizeof info.bmiHeader;
  file.bfSize = file.bfOffBits + row * height;
  FILE* out = _wfopen(path, L"wb");
  if (!out) return 1;
  fwrite(&file, sizeof file, 1, out);
  fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, out);
  fwrite(bits, row * height, 1, out);
  fclose(out);
  return 0;
}

}  // namespace

bool write_utf8(const wchar_t* path, const wchar_t* text) {
  std::vector<char> utf8(4 * (wcslen(text) + 1));
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), int(utf8.size()), nullptr, nullptr);
  FILE* out = _wfopen(path, L"wb");
  if (!out) return false;
  fputs(utf8.data(), out);
  fclose(out);
  return true;
}

// A message box is a dialog (class #32770) whose text is its static control 0xFFFF.
int answer_message_box(const wchar_t* title, const wchar_t* report) {
  HWND box = nullptr;
  for (int i = 0; i < 1200 && !box; ++i) {  // 60 s
    box = FindWindowW(L"#32770", title);
    if (!box) Sleep(50);
  }
  if (!box) {
    fwprintf(stderr, L"shell_helper: no message box titled %ls\n", title);
    return 1;
  }
  wchar_t text[4096] = {};
  SendDlgItemMessageW(box, 0xFFFF, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(text));
  const bool written = write_utf8(report, text);
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  return written ? 0 : 1;
}

int wmain(int argc, wchar_t** argv) {
  if (argc == 3 && lstrcmpW(argv[1], L"screenshot") == 0) return screenshot(argv[2]);
  if (argc == 4 && lstrcmpW(argv[1], L"message") == 0) return answer_message_box(argv[2], argv[3]);
  const bool answer = argc == 4 && lstrcmpW(argv[1], L"answer") == 0;
  const bool cancel = argc == 3 && lstrcmpW(argv[1], L"cancel") == 0;
  const bool report = argc == 4 && lstrcmpW(argv[1], L"report") == 0;
  if (!answer && !cancel && !report) {
    fwprintf(stderr, L"usage: shell_helper answer TITLE TEXT | cancel TITLE | report TITLE FILE | screenshot FILE\n");
    return 2;
  }
  HWND dialog = wait_for_window(argv[2]);
  if (!dialog) {
    fwprintf(stderr, L"shell_helper: no window titled %ls\n", argv[2]);
    return 1;
  }
  Sleep(200);  // let the dialog finish filling itself in
  if (cancel) {
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    return 0;
  }
  HWND edit = find_edit(dialog);
  if (!edit) {
    fwprintf(stderr, L"shell_helper: the dialog has no file name box\n");
    return 1;
  }
  if (report) {
    wchar_t text[1024] = {};
    // WM_GETTEXT: GetWindowTextW does not read a control of another process.
    SendMessageW(edit, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text));
    char utf8[4096] = {};
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, nullptr, nullptr);
    FILE* out = _wfopen(argv[3], L"wb");
    if (!out) return 1;
    fputs(utf8, out);
    fclose(out);
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    return 0;
  }
  SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(argv[3]));
  PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  return 0;
}
