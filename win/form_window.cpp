/*
 * Registers the forms' window classes and makes their DPI-scaled font; the caller owns the font
 * and deletes it.
 */
#include "form_window.h"

namespace win {

bool RegisterFormClass(HINSTANCE instance, const wchar_t* name, WNDPROC procedure, HICON icon) {
  WNDCLASSEXW window{};
  window.cbSize = sizeof window;
  window.lpfnWndProc = procedure;
  window.hInstance = instance;
  window.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  window.hIcon = icon;
  window.lpszClassName = name;
  // A class registered by an earlier call counts as success, so several runs may register the same
  // name.
  return RegisterClassExW(&window) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HFONT MakeFormFont(UINT dpi) {
  // A negative height asks for character height in pixels, scaled from 11 at 96 DPI: 144 DPI gives
  // MulDiv(11, 144, 96) = 16.5 rounded to 17, so -17.
  return CreateFontW(-MulDiv(11, static_cast<int>(dpi), 96), 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                     FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                     CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Tahoma");
}

}  // namespace win
