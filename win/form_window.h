// What the forms (the main window, the packer window) share as Win32
// windows: the window procedure that ties a window to its object, their
// window classes, and their font.
#pragma once

#include <windows.h>

namespace win {

// The window procedure of a form class: the object comes as the creation
// parameter, is kept with the window, learns its window on WM_NCCREATE,
// and handles every message from then on (Form::Handle).
template <typename Form>
LRESULT CALLBACK FormProcedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* form = static_cast<Form*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    form->hwnd_ = hwnd;
  }
  auto* form = reinterpret_cast<Form*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (form == nullptr) return DefWindowProcW(hwnd, message, wparam, lparam);
  return form->Handle(message, wparam, lparam);
}

// Registers a window class `name` of `procedure` with the buttons' face as
// background; true also when it is registered already.
bool RegisterFormClass(HINSTANCE instance, const wchar_t* name, WNDPROC procedure,
                       HICON icon = nullptr);

// The forms' font, Tahoma at 8 points (11 pixels at 96 dots per inch), for
// `dpi` dots per inch.
HFONT MakeFormFont(UINT dpi);

}  // namespace win
