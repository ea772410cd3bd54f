// The packer window (TForm2) as a native Win32 window: the list of files to
// pack with their sizes and paths, and four buttons along the right edge.
// Shown modally over the main window; its close button hides it. Packing
// runs as an app job with a progress window that can stop it.
#pragma once

#include <windows.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/worker.h"
#include "maf/codepage.h"
#include "progress_window.h"
#include "window_tasks.h"

namespace win {

class TForm1;

class TForm2 {
 public:
  static constexpr SIZE kClientSize{561, 244};
  static constexpr int kPanelWidth = 131;
  // BitBtn1 to BitBtn4: left, top, width, height on the panel.
  static constexpr RECT kButtonPlaces[4] = {
      {2, 9, 125, 25}, {3, 40, 124, 25}, {3, 71, 124, 25}, {4, 102, 123, 25}};
  enum ButtonId : int { kBitBtn1 = 201, kBitBtn2, kBitBtn3, kBitBtn4 };

  TForm2(HINSTANCE instance, HWND owner);
  ~TForm2();
  TForm2(const TForm2&) = delete;
  TForm2& operator=(const TForm2&) = delete;

  bool Create();
  HWND hwnd() const { return hwnd_; }
  HWND list() const { return list_; }
  HWND button(int index) const { return buttons_[index]; }

  // Shows the window over its owner, which is disabled meanwhile, and
  // returns once it is hidden again.
  void ShowModal();
  // Packs into a new archive (the default), or appends the list to the
  // open archive `archive`, whose names are in `code_page`.
  void PackNew();
  void AppendTo(const std::filesystem::path& archive, maf::CodePage code_page);

  // The files of the list, in order, and whether a pack runs.
  const std::vector<std::filesystem::path>& PathList() const { return paths_; }
  bool busy() const { return worker_.busy(); }

  // Adds `files` to the list as "Добавить" does once its dialog is answered.
  void AddFiles(const std::vector<std::filesystem::path>& files);

  void BitBtn1Click();
  void BitBtn2Click();
  void BitBtn3Click();
  void BitBtn4Click();

  // Asked for the files to add and the archive to write; the dialogs by
  // default, tests answer them instead.
  std::function<std::vector<std::filesystem::path>()> choose_files;
  std::function<std::optional<std::filesystem::path>()> choose_archive;
  // Told of an archive written (a new one, or the open one appended to).
  std::function<void(const std::filesystem::path& archive, bool appended)> on_packed;

 private:
  template <typename Form>
  friend LRESULT CALLBACK FormProcedure(HWND, UINT, WPARAM, LPARAM);
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);
  void OnCreate();
  void Layout();
  int Scaled(int pixels) const;
  void Pack(const std::filesystem::path& archive);
  void ShowProgressWindow(bool shown);
  void UpdateButtons();

  HINSTANCE instance_;
  HWND owner_;
  HWND hwnd_ = nullptr;
  HWND panel_ = nullptr;
  HWND list_ = nullptr;
  HWND buttons_[4] = {};
  ProgressWindow progress_;
  HFONT font_ = nullptr;
  UINT dpi_ = 96;
  bool modal_ = false;

  std::vector<std::filesystem::path> paths_;
  std::optional<std::filesystem::path> append_to_;
  maf::CodePage code_page_ = maf::CodePage::Default();
  WindowTasks tasks_;  // before worker_: it outlives the worker's thread
  app::Worker worker_{tasks_.post()};
};

// The add-files button shows the packer for a new archive; an archive the
// packer writes becomes the main window's open archive.
void ConnectWindows(TForm1& form1, TForm2& form2);

// Runs the message loop, with the windows' keys, until the main window
// closes; returns the program's exit code.
int RunMessageLoop(TForm1& form1, TForm2& form2);

}  // namespace win
