// A small window that shows long work in hand: a line of text, a progress
// bar and "Отмена", which asks for the work to stop. The packer shows it
// over itself while it packs; the Explorer actions show it alone.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

namespace win {

class ProgressWindow {
 public:
  ProgressWindow() = default;
  ~ProgressWindow() { Hide(); }
  ProgressWindow(const ProgressWindow&) = delete;
  ProgressWindow& operator=(const ProgressWindow&) = delete;

  // Registers the window class; true also when it is registered already.
  static bool Register(HINSTANCE instance);

  // Shows the window titled `title`, centred over `owner` or, without one,
  // on the screen's work area, in `font` sized for `dpi`. "Отмена" and
  // closing the window call `on_cancel`; the window stays until Hide.
  void Show(HINSTANCE instance, HWND owner, const std::u16string& title, UINT dpi, HFONT font,
            std::function<void()> on_cancel);
  void Hide();
  bool shown() const { return hwnd_ != nullptr; }

  void SetText(const std::u16string& text);
  // The bar at `done` of `total`.
  void SetProgress(std::int64_t done, std::int64_t total);

  HWND hwnd() const { return hwnd_; }
  HWND text() const { return text_; }
  HWND bar() const { return bar_; }
  HWND cancel_button() const { return cancel_; }

 private:
  static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

  HWND hwnd_ = nullptr;
  HWND text_ = nullptr;
  HWND bar_ = nullptr;
  HWND cancel_ = nullptr;
  std::function<void()> on_cancel_;
};

}  // namespace win
