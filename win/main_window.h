// The main window (TForm1) as a native Win32 window: a toolbar, the list of
// the open archive's members as a virtual ListView (rows are asked for when
// painted, so a million members cost nothing up front), a status bar with a
// progress bar over its right-hand part. Its work runs as app jobs on a
// worker thread that posts to the window; the window never waits.
#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>
#include <objidl.h>
#include <shellapi.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/jobs.h"
#include "app/open_archive.h"
#include "app/worker.h"
#include "window_tasks.h"

namespace win {

// Command identifiers, of the toolbar's buttons and the menus.
enum Command : int {
  kAddFilesCommand = 101,  // ToolButton2
  kOpenCommand,            // ToolButton4
  kExtractCommand,         // ToolButton6; stops the work while a job runs
  kOpenMemberCommand,
  kTestCommand,
  kAddToArchiveCommand,
  kDeleteCommand,
  kRenameCommand,  // edits the caption of the selected row in place
  kQuitCommand,
  // One for each of app::OfferedCodePages(), in order.
  kFirstCodePageCommand = 200,
};

// Where an extraction goes: a folder chosen, and whether the members'
// stored folders are kept below it.
struct ExtractTarget {
  std::filesystem::path folder;
  bool full_paths = false;
};

class TForm1 {
 public:
  // The client area at 96 dots per inch.
  static constexpr SIZE kClientSize{483, 367};
  static constexpr int kToolBarHeight = 42;
  static constexpr SIZE kButtonSize{57, 42};
  static constexpr SIZE kPictureSize{48, 36};
  static constexpr int kStatusBarHeight = 19;
  static constexpr RECT kProgressBarPlace{330, 350, 330 + 150, 350 + 15};
  static constexpr int kNameColumnWidth = 250;
  static constexpr int kSizeColumnWidth = 200;

  explicit TForm1(HINSTANCE instance);
  ~TForm1();
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  // Creates the window, hidden; false when the system refuses.
  bool Create();
  HWND hwnd() const { return hwnd_; }
  HWND list() const { return list_; }
  HWND status_bar() const { return status_; }
  HWND progress_bar() const { return progress_; }
  HWND tool_bar() const { return toolbar_; }

  // Opens the archive at `path` as the open command does once its dialog
  // is answered; a failure is shown in a box and leaves no archive open.
  void OpenArchive(const std::filesystem::path& path);
  const app::OpenArchive& archive() const { return archive_; }
  bool busy() const { return worker_.busy(); }

  // The commands, as the buttons, keys and menus give them.
  void ToolButton2Click();
  void ToolButton4Click();
  void ToolButton6Click();
  void TestArchive();
  void DeleteSelected();
  // Renames `member` in the archive: its display name becomes `name`, the
  // folders of its stored name stay. A name with a separator, or one the
  // archive's code page cannot hold, is refused in a box before anything is
  // written; the archive is read again once the member has its name. What
  // an edited caption in the list comes to.
  void RenameMember(std::size_t member, const std::u16string& name);

  void OpenSelectedMember();
  // Drags the selected members out: extracts them to the program's own
  // folder (a job; the window goes on), then hands them to the shell's
  // drag loop.
  void DragSelectedMembers();
  void AddToArchive();
  // Shows the names in `code_page`.
  void SetCodePage(maf::CodePage code_page);
  // Sorts the rows by `column` (0 names as the user's language orders
  // words, 1 sizes as numbers), ascending on the first click and turning
  // at each next; -1 brings back directory order.
  void SortBy(int column);

  // Sizes everything for `dpi` dots per inch, as when the window moves to a
  // monitor of another scale (WM_DPICHANGED).
  void Rescale(UINT dpi);

  // The members the selected rows stand for, in directory order; every
  // member when nothing is selected.
  std::vector<std::size_t> SelectedMembers() const;
  // The member that `row` shows.
  std::size_t MemberOf(int row) const;
  // The status bar's message panel: what the last command did, or what is
  // under way.
  std::wstring StatusText() const;
  // The status bar's archive panel: "photos.MAF — 3 файла, 534 bytes";
  // empty while no archive is open. It stays through every command.
  std::wstring ArchiveText() const;
  // The archive's name as the panel shows it in its width: whole, or cut
  // in the middle with "…".
  std::wstring ShownArchiveName() const;

  // Asked for the archive to open, the folder to extract to, and (by the
  // add-files button) to show the packer; the dialogs by default, tests
  // answer them instead.
  std::function<std::optional<std::filesystem::path>()> choose_archive;
  std::function<std::optional<ExtractTarget>()> choose_extract_target;
  std::function<void()> show_packer;
  // Asked (by "Добавить файлы в этот архив") to show the packer for
  // appending to the open archive.
  std::function<void(const std::filesystem::path& archive, maf::CodePage code_page)>
      show_packer_for;
  // Asked to add `files` (dropped on the window) to the open archive
  // through the packer.
  std::function<void(const std::filesystem::path& archive, maf::CodePage code_page,
                     const std::vector<std::filesystem::path>& files)>
      add_files_to;
  // Opens a file with the desktop's application for its type; the shell by
  // default, tests watch instead. Returns false when no application could.
  std::function<bool(const std::filesystem::path& file)> open_file;
  // Runs the drag of the extracted files' data object; the shell's drag
  // loop by default, tests look at what it carries instead.
  std::function<void(IDataObject* files)> drag_files;

 private:
  template <typename Form>
  friend LRESULT CALLBACK FormProcedure(HWND, UINT, WPARAM, LPARAM);
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);
  void OnCreate();
  void Layout();
  void MakeFont();
  void MakePictures();
  int Scaled(int pixels) const;
  LRESULT OnNotify(const NMHDR& header);
  void OnCommand(int command);
  void ShowContextMenu(POINT at);
  // Starts editing the caption of the selected row, as F2 does.
  void EditSelectedCaption();
  void OnDropFiles(HDROP drop);
  // Shows the open archive, or none, in the caption and the status bar's
  // archive panel, and empties the message panel.
  void ShowSummary();
  // Shares the status bar's width between its panels: the archive's
  // summary whole where it fits, its name in what the message leaves of
  // the archive's half, the message in the rest, all left of the progress
  // bar.
  void ArrangeStatus();
  void DrawArchivePanel(const DRAWITEMSTRUCT& item);
  int TextWidth(const std::wstring& text) const;
  void SetStatusText(const std::u16string& text);
  void UpdateCommands();
  void StartJob(std::unique_ptr<app::Job> job, app::Worker::Finished finished);
  void ShowProgress(std::int64_t done, std::int64_t total);
  // Extracting `members` of the open archive to `destination`, in its code
  // page.
  app::ExtractRequest RequestFor(const app::MemberSet& members,
                                 const std::filesystem::path& destination) const;
  // A job for `request` that names each member in the status bar and moves
  // the progress bar.
  std::unique_ptr<app::ExtractJob> ExtractJobShowingProgress(app::ExtractRequest request);
  void ApplyFont(HWND control);

  HINSTANCE instance_;
  HWND hwnd_ = nullptr;
  HWND toolbar_ = nullptr;
  HWND list_ = nullptr;
  HWND status_ = nullptr;
  HWND progress_ = nullptr;
  HFONT font_ = nullptr;
  HIMAGELIST pictures_ = nullptr;
  UINT dpi_ = 96;

  app::OpenArchive archive_;
  // The member of each row when sorted; empty in directory order.
  std::vector<std::size_t> rows_;
  int sort_column_ = -1;
  bool sort_descending_ = false;
  // Where opened members are extracted to; made on the first open and
  // removed with the window.
  std::filesystem::path opened_folder_;
  // The folder for opened members, made on first use; throws what making it
  // throws.
  const std::filesystem::path& OpenedFolder();
  std::wstring shown_text_;  // what a row's cell hands the list, kept until the next
  // The status bar's texts: the open archive's file name and " — N файлов,
  // SIZE" after it (both empty when none is open), and the message.
  std::wstring archive_name_;
  std::wstring archive_tail_;
  std::wstring message_;
  std::wstring archive_tip_;  // the archive's whole path, the panel's tooltip
  WindowTasks tasks_;         // before worker_: it outlives the worker's thread
  app::Worker worker_{tasks_.post()};
};

// Registers the window classes and common controls the windows use; once
// per process.
bool RegisterWindowClasses(HINSTANCE instance);

}  // namespace win
