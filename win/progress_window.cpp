/*
 * Implements the progress window declared in the header. Procedure finds its object through the
 * pointer passed at creation and turns "Отмена" and the close button into calls to on_cancel_,
 * without closing anything itself. Show replaces any earlier window, then builds the popup and its
 * three controls. Hide destroys the window and clears every handle, which makes SetText and
 * SetProgress do nothing until Show runs again.
 */
#include "progress_window.h"

#include <commctrl.h>

#include "app/texts.h"
#include "form_window.h"
#include "win_text.h"

namespace win {
namespace {

constexpr wchar_t kClassName[] = L"Quorvel.Progress";
// The bar runs from 0 to kSteps, so its position is in thousandths of the work.
constexpr int kSteps = 1000;

}  // namespace

bool ProgressWindow::Register(HINSTANCE instance) {
  return RegisterFormClass(instance, kClassName, &ProgressWindow::Procedure);
}

LRESULT CALLBACK ProgressWindow::Procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // Until WM_NCCREATE stores the object, GWLP_USERDATA is zero, so earlier messages go straight to
  // DefWindowProcW.
  if (message == WM_NCCREATE) {
    SetWindowLongPtrW(
        hwnd, GWLP_USERDATA,
        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams));
  }
  auto* window = reinterpret_cast<ProgressWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (window != nullptr &&
      ((message == WM_COMMAND && LOWORD(wparam) == IDCANCEL) || message == WM_CLOSE)) {
    // The work stops; whoever runs it hides the window once it has.
    if (window->on_cancel_) window->on_cancel_();
    // Returning 0 keeps DefWindowProcW from destroying the window on WM_CLOSE, so only Hide does,
    // and hwnd_ stays in step with the window.
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

void ProgressWindow::Show(HINSTANCE instance, HWND owner, const std::u16string& title, UINT dpi,
                          HFONT font, std::function<void()> on_cancel) {
  // A second Show replaces the earlier window and its callback.
  Hide();
  on_cancel_ = std::move(on_cancel);
  const auto scaled = [dpi](int pixels) { return MulDiv(pixels, static_cast<int>(dpi), 96); };
  const SIZE client{scaled(360), scaled(100)};
  RECT frame{0, 0, client.cx, client.cy};
  constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  AdjustWindowRectExForDpi(&frame, kStyle, FALSE, WS_EX_DLGMODALFRAME, dpi);
  RECT over{};
  if (owner != nullptr) {
    GetWindowRect(owner, &over);
  } else {
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &over, 0);
  }
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  // Centred: with an owner spanning 0 to 800 and a width of 400, left is 200. Passing this reaches
  // Procedure at WM_NCCREATE.
  hwnd_ = CreateWindowExW(WS_EX_DLGMODALFRAME, kClassName, W(title).c_str(), kStyle,
                          over.left + (over.right - over.left - width) / 2,
                          over.top + (over.bottom - over.top - height) / 2, width, height, owner,
                          nullptr, instance, this);
  if (hwnd_ == nullptr) return;
  text_ = CreateWindowExW(0, WC_STATICW, L"", WS_CHILD | WS_VISIBLE | SS_PATHELLIPSIS, scaled(10),
                          scaled(10), client.cx - scaled(20), scaled(16), hwnd_, nullptr, instance,
                          nullptr);
  bar_ = CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE, scaled(10), scaled(34),
                         client.cx - scaled(20), scaled(16), hwnd_, nullptr, instance, nullptr);
  SendMessageW(bar_, PBM_SETRANGE32, 0, kSteps);
  cancel_ = CreateWindowExW(0, WC_BUTTONW, W(app::kCancelText).c_str(),
                            WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                            client.cx - scaled(95), scaled(64), scaled(85), scaled(25), hwnd_,
                            reinterpret_cast<HMENU>(IDCANCEL), instance, nullptr);
  for (HWND control : {text_, cancel_}) {
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  ShowWindow(hwnd_, SW_SHOW);
}

void ProgressWindow::Hide() {
  if (hwnd_ != nullptr) DestroyWindow(hwnd_);
  // With every handle cleared, shown() is false.
  hwnd_ = text_ = bar_ = cancel_ = nullptr;
}

void ProgressWindow::SetText(const std::u16string& text) {
  if (text_ != nullptr) SetWindowTextW(text_, W(text).c_str());
}

void ProgressWindow::SetProgress(std::int64_t done, std::int64_t total) {
  if (bar_ == nullptr) return;
  // With total 4 and done 3, the position is 3 * 1000 / 4 = 750; a total of zero or less gives 0.
  SendMessageW(bar_, PBM_SETPOS, total <= 0 ? 0 : static_cast<WPARAM>(done * kSteps / total), 0);
}

}  // namespace win
