/*
 * Runs the packer window (TForm2): a list of files to pack on the left, a column of four buttons
 * on the right, and a progress window while a pack runs. Files come from the add button's dialog,
 * from a drop or from the main window; each one is measured and given a row, and its path is kept
 * in paths_ at the same index as its row. The pack button starts a new-archive or append job on
 * the worker. When the job ends, a callback reports any failure or notices and passes the archive
 * to on_packed. ShowModal runs its own message loop until a close or a finished append clears
 * modal_. ConnectWindows wires the two forms together, and RunMessageLoop is the program's main
 * loop.
 */
#include "packer_window.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <system_error>

#include "app/jobs.h"
#include "app/texts.h"
#include "dialogs.h"
#include "form_window.h"
#include "maf/errors.h"
#include "maf/names.h"
#include "maf/unicode.h"
#include "main_window.h"
#include "message_box.h"
#include "win_text.h"

namespace win {
namespace {

constexpr wchar_t kClassName[] = L"TForm2";
constexpr wchar_t kPanelClassName[] = L"TForm2.Panel1";
constexpr UINT kListId = 1;
constexpr UINT kCancelId = IDCANCEL;

const char16_t* const kButtonCaptions[4] = {u"Добавить", u"Удалить", u"Удалить все", u"Запаковать"};

// The panel passes its buttons' clicks on to the window.
LRESULT CALLBACK PanelProcedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // The buttons are children of the panel, so their clicks arrive here; sending them to the form
  // lets Handle dispatch them by control id.
  if (message == WM_COMMAND) return SendMessageW(GetParent(hwnd), message, wparam, lparam);
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

// The file's length, or the library's "Cannot open file" failure.
std::uint64_t MeasureFile(const std::filesystem::path& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    throw maf::OpenError(path, static_cast<int>(GetLastError()));
  }
  LARGE_INTEGER size{};
  const BOOL measured = GetFileSizeEx(file, &size);
  // The error code is read before CloseHandle, so closing cannot overwrite the code that
  // GetFileSizeEx left.
  const DWORD error = GetLastError();
  CloseHandle(file);
  if (!measured) throw maf::OpenError(path, static_cast<int>(error));
  return static_cast<std::uint64_t>(size.QuadPart);
}

}  // namespace

TForm2::TForm2(HINSTANCE instance, HWND owner) : instance_(instance), owner_(owner) {}

TForm2::~TForm2() {
  // The progress window is hidden before the form itself is destroyed.
  progress_.Hide();
  if (hwnd_ != nullptr) DestroyWindow(hwnd_);
  if (font_ != nullptr) DeleteObject(font_);
}

int TForm2::Scaled(int pixels) const { return MulDiv(pixels, static_cast<int>(dpi_), 96); }

bool TForm2::Create() {
  if (!RegisterFormClass(instance_, kClassName, &FormProcedure<TForm2>) ||
      !RegisterFormClass(instance_, kPanelClassName, &PanelProcedure) ||
      !ProgressWindow::Register(instance_)) {
    return false;
  }
  dpi_ = GetDpiForSystem();
  constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW & ~(WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
  RECT frame{0, 0, Scaled(kClientSize.cx), Scaled(kClientSize.cy)};
  // The frame grows outward from the scaled client size, so the client area keeps its proportions
  // at any scale; at 144 dpi, 483×367 becomes 725×551 before borders and caption are added.
  AdjustWindowRectExForDpi(&frame, kStyle, FALSE, WS_EX_DLGMODALFRAME, dpi_);
  CreateWindowExW(WS_EX_DLGMODALFRAME, kClassName, W(app::kPackerCaption).c_str(), kStyle,
                  CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top,
                  owner_, nullptr, instance_, this);
  return hwnd_ != nullptr;
}

void TForm2::OnCreate() {
  // Attached first, so that tasks posted from the worker reach this window as kRunTasksMessage.
  tasks_.Attach(hwnd_);
  font_ = MakeFormFont(dpi_);
  panel_ = CreateWindowExW(WS_EX_CONTROLPARENT, kPanelClassName, L"Panel1",
                           WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0, 0, hwnd_, nullptr,
                           instance_, nullptr);
  for (int i = 0; i < 4; ++i) {
    const RECT& place = kButtonPlaces[i];
    // Each kButtonPlaces entry's right and bottom go in as width and height, not as far corners.
    buttons_[i] = CreateWindowExW(
        0, WC_BUTTONW, W(kButtonCaptions[i]).c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP,
        Scaled(place.left), Scaled(place.top), Scaled(place.right), Scaled(place.bottom), panel_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kBitBtn1 + i)), instance_, nullptr);
    SendMessageW(buttons_[i], WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  }
  DragAcceptFiles(hwnd_, TRUE);
  list_ = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"ListView1",
                          WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS, 0, 0,
                          0, 0, hwnd_, reinterpret_cast<HMENU>(kListId), instance_, nullptr);
  SendMessageW(list_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  ListView_SetExtendedListViewStyle(list_,
                                    LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER | LVS_EX_LABELTIP);
  // Widths are at 96 dpi and pass through Scaled like every other size.
  const std::pair<const char16_t*, int> columns[] = {
      {app::kNameColumn, 180}, {app::kSizeColumn, 100}, {app::kPathColumn, 130}};
  for (int i = 0; i < 3; ++i) {
    std::wstring title = W(columns[i].first);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.pszText = title.data();
    column.cx = Scaled(columns[i].second);
    column.iSubItem = i;
    ListView_InsertColumn(list_, i, &column);
  }
  Layout();
}

void TForm2::Layout() {
  RECT client{};
  GetClientRect(hwnd_, &client);
  // The panel keeps its scaled width at the right edge, and the list takes what is left; std::max
  // keeps both values non-negative, so a client 100 wide with a 120-wide panel puts the panel at 0
  // and gives the list width 0.
  const int panel = Scaled(kPanelWidth);
  SetWindowPos(panel_, nullptr, std::max(0, static_cast<int>(client.right) - panel), 0, panel,
               client.bottom, SWP_NOZORDER);
  SetWindowPos(list_, nullptr, 0, 0, std::max(0, static_cast<int>(client.right) - panel),
               client.bottom, SWP_NOZORDER);
}

LRESULT TForm2::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE:
      OnCreate();
      return 0;
    case WM_SIZE:
      Layout();
      return 0;
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case kBitBtn1:
          BitBtn1Click();
          break;
        case kBitBtn2:
          BitBtn2Click();
          break;
        case kBitBtn3:
          BitBtn3Click();
          break;
        case kBitBtn4:
          BitBtn4Click();
          break;
        // IsDialogMessageW turns Escape into IDCANCEL, so Escape asks a running job to stop.
        case kCancelId:
          worker_.Cancel();
          break;
      }
      return 0;
    case WM_NOTIFY: {
      const auto& header = *reinterpret_cast<const NMHDR*>(lparam);
      // The Delete key in the list does what the remove button does.
      if (header.hwndFrom == list_ && header.code == LVN_KEYDOWN &&
          reinterpret_cast<const NMLVKEYDOWN*>(lparam)->wVKey == VK_DELETE) {
        BitBtn2Click();
      }
      return 0;
    }
    case kRunTasksMessage:
      tasks_.RunQueued();
      return 0;
    case WM_DROPFILES: {
      // Files dropped from Explorer join the list.
      auto drop = reinterpret_cast<HDROP>(wparam);
      std::vector<std::filesystem::path> files;
      // The index 0xFFFFFFFF asks for the number of files dropped.
      const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
      for (UINT i = 0; i < count; ++i) {
        // The first call gives the length without the terminator, so one more is allocated; the
        // resize to the copied length drops the terminator again.
        std::wstring name(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
        name.resize(DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size())));
        files.emplace_back(name);
      }
      DragFinish(drop);
      // Drops are ignored while a job runs, as the buttons are.
      if (!busy()) AddFiles(files);
      return 0;
    }
    case WM_CLOSE:
      // Closing stops a pack under way; the window is only hidden.
      worker_.Cancel();
      if (!busy()) {
        ShowWindow(hwnd_, SW_HIDE);
        // Clearing modal_ ends the loop in ShowModal.
        modal_ = false;
      }
      return 0;
  }
  return DefWindowProcW(hwnd_, message, wparam, lparam);
}

void TForm2::ShowModal() {
  // A second call while the window is already showing returns at once.
  if (modal_) return;
  // In the centre of the owner.
  RECT owner{};
  RECT own{};
  GetWindowRect(owner_, &owner);
  GetWindowRect(hwnd_, &own);
  const int width = own.right - own.left;
  const int height = own.bottom - own.top;
  // Centred on the owner: an owner 800 wide at x 100 and a window 500 wide give x = 100 + 150 =
  // 250.
  SetWindowPos(hwnd_, nullptr, owner.left + (owner.right - owner.left - width) / 2,
               owner.top + (owner.bottom - owner.top - height) / 2, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER);
  modal_ = true;
  // Disabling the owner is what makes the window modal; the owner is enabled again once the loop
  // ends.
  EnableWindow(owner_, FALSE);
  ShowWindow(hwnd_, SW_SHOW);
  SetFocus(buttons_[0]);
  MSG message;
  // The loop also ends when GetMessageW returns 0 (WM_QUIT) or -1.
  while (modal_ && GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (!IsDialogMessageW(hwnd_, &message)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  EnableWindow(owner_, TRUE);
  SetActiveWindow(owner_);
}

void TForm2::PackNew() {
  if (busy()) return;
  // With no append target, BitBtn4Click asks for a new archive and Pack starts a PackJob.
  append_to_.reset();
  SetWindowTextW(hwnd_, W(app::kPackerCaption).c_str());
  SetWindowTextW(buttons_[3], W(kButtonCaptions[3]).c_str());
}

void TForm2::AppendTo(const std::filesystem::path& archive, maf::CodePage code_page) {
  if (busy()) return;
  append_to_ = archive;
  code_page_ = code_page;
  SetWindowTextW(hwnd_, (W(app::kPackerCaption) + L" " + archive.filename().wstring()).c_str());
  SetWindowTextW(buttons_[3], L"Добавить");
}

void TForm2::AddFiles(const std::vector<std::filesystem::path>& files) {
  // The files measured before a failure are added all the same.
  std::exception_ptr failure;
  for (const std::filesystem::path& file : files) {
    std::uint64_t size = 0;
    try {
      size = MeasureFile(file);
    } catch (...) {
      failure = std::current_exception();
      break;
    }
    // Each row goes at the end, so its index matches the path's index in paths_.
    const int row = ListView_GetItemCount(list_);
    std::wstring name = W(maf::DisplayName(U(file.wstring())));
    // The size is clamped to INT64_MAX because SizeText takes a signed value.
    std::wstring size_text = W(maf::Utf8ToUtf16(maf::SizeText(static_cast<std::int64_t>(
        std::min<std::uint64_t>(size, static_cast<std::uint64_t>(INT64_MAX))))));
    std::wstring path = file.wstring();
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = row;
    item.pszText = name.data();
    ListView_InsertItem(list_, &item);
    ListView_SetItemText(list_, row, 1, size_text.data());
    ListView_SetItemText(list_, row, 2, path.data());
    paths_.push_back(file);
  }
  if (failure) ShowFailure(hwnd_, failure);
}

void TForm2::BitBtn1Click() {
  if (busy()) return;
  AddFiles(choose_files ? choose_files() : ChooseFilesToAdd(hwnd_));
}

void TForm2::BitBtn2Click() {
  if (busy()) return;
  // From the last selected row to the first, each with its path.
  std::vector<int> rows;
  for (int row = ListView_GetNextItem(list_, -1, LVNI_SELECTED); row >= 0;
       row = ListView_GetNextItem(list_, row, LVNI_SELECTED)) {
    rows.push_back(row);
  }
  // GetNextItem yields rows in ascending order, and deleting from the last keeps the lower indices
  // valid: for rows 1 and 3, row 3 goes first, whereas deleting row 1 first would move row 3 to 2.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    ListView_DeleteItem(list_, *it);
    paths_.erase(paths_.begin() + *it);
  }
}

void TForm2::BitBtn3Click() {
  if (busy()) return;
  ListView_DeleteAllItems(list_);
  paths_.clear();
}

void TForm2::BitBtn4Click() {
  if (busy()) return;
  // In append mode, the archive given to AppendTo is used without a dialog or a question.
  if (append_to_) {
    Pack(*append_to_);
    return;
  }
  const std::optional<std::filesystem::path> chosen =
      choose_archive ? choose_archive() : ChooseArchiveToSave(hwnd_);
  if (!chosen) return;
  // The chosen name first passes through app::ArchiveFileName, so the existence check and the
  // question concern the file that will be written.
  const std::filesystem::path archive(W(app::ArchiveFileName(U(chosen->wstring()))));
  std::error_code error;
  // If the existence check itself fails, the error_code form yields false, so no question is
  // asked.
  if (std::filesystem::exists(archive, error) &&
      !Ask(hwnd_, app::ReplaceQuestion(U(archive.filename().wstring())))) {
    return;
  }
  Pack(archive);
}

void TForm2::Pack(const std::filesystem::path& archive) {
  std::unique_ptr<app::WritingJob> job;
  if (append_to_) {
    // The request receives paths_ as it is now.
    job = std::make_unique<app::AddFilesJob>(app::AddRequest{archive, paths_, code_page_, {}});
  } else {
    job = std::make_unique<app::PackJob>(app::PackRequest{archive, paths_, {}});
  }
  job->on_progress = [this](std::int64_t done, std::int64_t total, const std::u16string& name) {
    // An empty name moves only the bar and keeps the text that was last shown.
    if (!name.empty()) progress_.SetText(app::kPackingText + name);
    progress_.SetProgress(done, total);
  };
  // The mode is read now, so the end callback reports what this job did even if append_to_ changes
  // before it runs.
  const bool appended = append_to_.has_value();
  worker_.Start(std::move(job), [this, archive, appended](app::Job& ended, const app::JobEnd& end) {
    // The progress window is closed and the buttons enabled before any box is shown.
    ShowProgressWindow(false);
    UpdateButtons();
    if (!end.done()) {
      ShowFailure(hwnd_, end.failure);
      return;
    }
    // The cast holds because Pack starts only AddFilesJob or PackJob, both of which are
    // WritingJob.
    const auto& notices = static_cast<app::WritingJob&>(ended).notices();
    if (!notices.empty()) {
      std::u16string text;
      // At most kFaultsShown notices are shown, one on each line.
      for (std::size_t i = 0; i < notices.size() && i < app::kFaultsShown; ++i) {
        text += (i == 0 ? u"" : u"\n") + maf::Utf8ToUtf16(app::Sentence(notices[i]));
      }
      ShowReport(hwnd_, text, MB_ICONINFORMATION);
    }
    // Only an append clears the list and hides the window; after a new archive is packed, both
    // remain.
    if (appended) {
      // The files are in the archive now: the list starts again.
      BitBtn3Click();
      ShowWindow(hwnd_, SW_HIDE);
      modal_ = false;
    }
    if (on_packed) on_packed(archive, appended);
  });
  // The buttons are disabled by UpdateButtons while busy() holds.
  ShowProgressWindow(true);
  UpdateButtons();
}

void TForm2::ShowProgressWindow(bool shown) {
  if (shown) {
    progress_.Show(instance_, hwnd_, app::kPackerCaption, dpi_, font_,
                   [this] { worker_.Cancel(); });
  } else {
    progress_.Hide();
  }
}

void TForm2::UpdateButtons() {
  for (HWND b : buttons_) EnableWindow(b, !busy());
}

void ConnectWindows(TForm1& form1, TForm2& form2) {
  // New-archive mode is set first, so any earlier append target is dropped before the window
  // shows.
  form1.show_packer = [&form2] {
    form2.PackNew();
    form2.ShowModal();
  };
  form1.add_files_to = [&form2](const std::filesystem::path& archive, maf::CodePage code_page,
                                const std::vector<std::filesystem::path>& files) {
    // The files are listed before ShowModal blocks, and PackNew puts the window back in
    // new-archive mode once it returns.
    form2.AppendTo(archive, code_page);
    form2.AddFiles(files);
    form2.ShowModal();
    form2.PackNew();
  };
  form1.show_packer_for = [&form2](const std::filesystem::path& archive, maf::CodePage code_page) {
    form2.AppendTo(archive, code_page);
    form2.ShowModal();
    form2.PackNew();
  };
  // Whether the job appended or packed, the main window opens the resulting archive.
  form2.on_packed = [&form1](const std::filesystem::path& archive, bool) {
    form1.OpenArchive(archive);
  };
}

int RunMessageLoop(TForm1& form1, TForm2& form2) {
  ACCEL keys[] = {
      {FCONTROL | FVIRTKEY, 'N', kAddFilesCommand}, {FCONTROL | FVIRTKEY, 'O', kOpenCommand},
      {FCONTROL | FVIRTKEY, 'E', kExtractCommand},  {FCONTROL | FVIRTKEY, 'T', kTestCommand},
      {FCONTROL | FVIRTKEY, 'Q', kQuitCommand},
  };
  HACCEL table = CreateAcceleratorTableW(keys, static_cast<int>(std::size(keys)));
  MSG message;
  int code = 0;
  for (;;) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got <= 0) {
      // The exit code is WM_QUIT's wParam, or 1 when GetMessageW fails.
      code = got == 0 ? static_cast<int>(message.wParam) : 1;
      break;
    }
    // The shortcuts are sent as WM_COMMAND to the main window only; they take no part in
    // ShowModal's own loop.
    if (TranslateAcceleratorW(form1.hwnd(), table, &message)) continue;
    // The packer's keyboard handling, such as Tab between controls and Escape, applies only while
    // it has a window.
    if (form2.hwnd() != nullptr && IsDialogMessageW(form2.hwnd(), &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  DestroyAcceleratorTable(table);
  return code;
}

}  // namespace win
