/*
 * Runs the program's main window: a toolbar, an owner-data list of the open archive's members, a
 * status bar whose first part is drawn here, and a progress bar laid over the status bar. The list
 * holds only a count. Its rows reach members through `rows_`, which is empty in archive order and
 * holds the member indexes once a column is sorted. Toolbar buttons, the context menu, keys and
 * dropped files lead to jobs given to `worker_` through StartJob. Each job's end callback sets the
 * progress bar and status text, and after a change it reads the archive again. Most actions are
 * refused while `busy()` is true, and the parts that change an archive are also refused while it
 * is damaged.
 */
#include "main_window.h"

#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <windowsx.h>

#include <algorithm>
#include <string>

#include "app/drops.h"
#include "app/texts.h"
#include "dialogs.h"
#include "drag_out.h"
#include "form_window.h"
#include "maf/edit.h"
#include "maf/errors.h"
#include "maf/extract.h"
#include "maf/names.h"
#include "maf/unicode.h"
#include "message_box.h"
#include "win_text.h"

namespace win {
namespace {

// RegisterWindowClasses registers this class name and Create makes its window from it, so both
// must use the same name.
constexpr wchar_t kClassName[] = L"TForm1";
constexpr UINT kListId = 1;
constexpr UINT kToolBarId = 2;
constexpr UINT kStatusBarId = 3;
constexpr UINT kProgressBarId = 4;
// ShowProgress sets the bar's range to this many steps, so a ratio keeps its precision; for
// example, 3 of 8 gives 3 * 1000 / 8 = 375.
constexpr int kProgressSteps = 1000;
// In unscaled pixels. It goes through Scaled both when the buttons are made and again in Rescale.
constexpr int kSeparatorWidth = 8;

// Where the system has neither stock icons nor shell32's pictures: a page
// with a plus sign for new files, a folder for opening, a folder with an
// arrow for extracting.
void DrawPicture(HDC dc, SHSTOCKICONID icon, RECT box) {
  // The box is a 12-unit grid. A 24-pixel-wide box gives a unit of 2, and a box under 12 pixels
  // still gets a unit of 1, so the points never all fall on one place.
  const int unit = std::max(1, static_cast<int>(box.right - box.left) / 12);
  // Turns grid coordinates into pixels; for example, with unit 2, at(6, 4) is 12 and 8 pixels in
  // from the box's top left.
  const auto at = [&](int x, int y) { return POINT{box.left + x * unit, box.top + y * unit}; };
  HPEN outline = CreatePen(PS_SOLID, 1, RGB(0x55, 0x55, 0x55));
  HGDIOBJ old_pen = SelectObject(dc, outline);
  // Each fill makes its own brush, puts the old brush back, then deletes the new one, so the DC
  // never holds a deleted brush.
  const auto polygon = [&](std::initializer_list<POINT> points, COLORREF fill) {
    HBRUSH brush = CreateSolidBrush(fill);
    HGDIOBJ old_brush = SelectObject(dc, brush);
    Polygon(dc, points.begin(), static_cast<int>(points.size()));
    SelectObject(dc, old_brush);
    DeleteObject(brush);
  };
  // SIID_DOCNOASSOC gets the page, and every other id gets a folder. Only SIID_FOLDER adds the
  // arrow on top.
  if (icon == SIID_DOCNOASSOC) {
    polygon({at(2, 1), at(8, 1), at(10, 3), at(10, 11), at(2, 11)}, RGB(0xff, 0xff, 0xff));
    // At least 2 pixels wide, so the plus can still be seen at small sizes.
    HPEN plus = CreatePen(PS_SOLID, std::max(2, unit), RGB(0x2e, 0x8b, 0x32));
    SelectObject(dc, plus);
    MoveToEx(dc, at(6, 4).x, at(6, 4).y, nullptr);
    LineTo(dc, at(6, 9).x, at(6, 9).y);
    // The vertical stroke runs from row 4 to row 9. Its middle is row 6.5, so the horizontal
    // stroke is moved down half a unit to cross it there.
    MoveToEx(dc, at(4, 6).x, at(6, 6).y + unit / 2, nullptr);
    LineTo(dc, at(8, 6).x, at(6, 6).y + unit / 2);
    // The outline pen goes back into the DC before the plus pen is deleted, because a pen that is
    // still selected must not be deleted.
    SelectObject(dc, outline);
    DeleteObject(plus);
  } else {
    polygon({at(1, 3), at(5, 3), at(6, 4), at(11, 4), at(11, 10), at(1, 10)},
            RGB(0xe9, 0xb8, 0x6a));
    // Drawn after the back of the folder so that the lighter front part lies over it.
    polygon({at(1, 10), at(2, 6), at(12, 6), at(11, 10)}, RGB(0xf4, 0xd3, 0x8e));
    if (icon == SIID_FOLDER) {
      // Drawn last, so the arrow lies over both halves of the folder.
      polygon({at(5, 0), at(7, 0), at(7, 3), at(9, 3), at(6, 6), at(3, 3), at(5, 3)},
              RGB(0x2e, 0x8b, 0x32));
    }
  }
  // The first pen goes back in before `outline` is deleted, for the same reason as the plus pen.
  SelectObject(dc, old_pen);
  DeleteObject(outline);
}

// A stock shell icon drawn into a picture of the toolbar's size, on the
// buttons' face colour, which the image list's mask makes transparent.
void AddPicture(HIMAGELIST list, SHSTOCKICONID icon, int shell32_index, SIZE picture) {
  // The whole bitmap is filled with this colour. ImageList_AddMasked then gets the same colour as
  // its mask, so every pixel the icon leaves untouched becomes transparent.
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, picture.cx, picture.cy);
  // The bitmap is selected out again before it is added, because the image list needs a bitmap
  // that is not selected into a DC.
  HGDIOBJ old = SelectObject(dc, bitmap);
  HBRUSH brush = CreateSolidBrush(face);
  const RECT whole{0, 0, picture.cx, picture.cy};
  FillRect(dc, &whole, brush);
  DeleteObject(brush);
  SHSTOCKICONINFO info{};
  info.cbSize = sizeof info;
  HICON picture_icon = nullptr;
  // Large icons, which are then stretched to `side`. The returned hIcon belongs to the caller and
  // is destroyed after it is drawn.
  if (SUCCEEDED(SHGetStockIconInfo(icon, SHGSI_ICON | SHGSI_LARGEICON, &info))) {
    picture_icon = info.hIcon;
  } else {
    // Systems without stock icons (Wine) have the same pictures in shell32.
    ExtractIconExW(L"shell32.dll", shell32_index, &picture_icon, nullptr, 1);
  }
  // A square in the middle of the picture. A 24x20 picture gives a side of 20, drawn at x 2, y 0.
  const int side = std::min(picture.cx, picture.cy);
  if (picture_icon != nullptr) {
    DrawIconEx(dc, (picture.cx - side) / 2, (picture.cy - side) / 2, picture_icon, side, side, 0,
               nullptr, DI_NORMAL);
    DestroyIcon(picture_icon);
  } else {
    // The fallback box is centred across the picture but starts at the top.
    DrawPicture(dc, icon, RECT{(picture.cx - side) / 2, 0, (picture.cx + side) / 2, side});
  }
  SelectObject(dc, old);
  // The image list keeps its own copy, so the bitmap and both DCs are freed right away.
  ImageList_AddMasked(list, bitmap, face);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
}

// Only the last part of the path, for the names shown in reports and questions.
std::u16string FileNameText(const std::filesystem::path& path) {
  return U(path.filename().wstring());
}

}  // namespace

// Must run before TForm1::Create. The list view, bar and progress classes are registered first,
// because the windows made in OnCreate need them. Any failure returns false, and the program then
// exits.
bool RegisterWindowClasses(HINSTANCE instance) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES |
                                                     ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
  if (!InitCommonControlsEx(&controls)) return false;
  // Create checks `hwnd_` after CreateWindowExW and never assigns it itself, so this procedure has
  // to set it while the window is being made.
  return RegisterFormClass(instance, kClassName, &FormProcedure<TForm1>,
                           LoadIconW(instance, MAKEINTRESOURCEW(1)));
}

TForm1::TForm1(HINSTANCE instance) : instance_(instance) {}

// The window goes first, because its controls still use `font_` and `pictures_`. After that the
// temporary folder is removed and the font and image list are freed.
TForm1::~TForm1() {
  if (hwnd_ != nullptr) DestroyWindow(hwnd_);
  if (!opened_folder_.empty()) {
    // What an application still holds open stays; the rest goes.
    std::error_code ignored;
    // The error_code overload never throws, so a destructor that cannot remove every file still
    // finishes.
    std::filesystem::remove_all(opened_folder_, ignored);
  }
  if (font_ != nullptr) DeleteObject(font_);
  if (pictures_ != nullptr) ImageList_Destroy(pictures_);
}

// Converts from a 96-dpi base: at 144 dpi, 100 becomes 150. MulDiv rounds the result.
int TForm1::Scaled(int pixels) const { return MulDiv(pixels, static_cast<int>(dpi_), 96); }

bool TForm1::Create() {
  // The dpi is read once here. Later monitor changes come through WM_DPICHANGED and Rescale.
  dpi_ = GetDpiForSystem();
  constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;
  RECT frame{0, 0, Scaled(kClientSize.cx), Scaled(kClientSize.cy)};
  // Turns the wanted client size into the full window size, frame included, at this dpi.
  AdjustWindowRectExForDpi(&frame, kStyle, FALSE, 0, dpi_);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  // In the centre of the screen's work area.
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  // Centred in the work area. For example, a work area 1920 wide and a window 800 wide give
  // work.left + 560. The max(0, …) keeps a window larger than the work area at its top-left corner
  // instead of pushing it off screen.
  const int left = static_cast<int>(work.left) +
                   std::max(0, static_cast<int>(work.right - work.left - width) / 2);
  const int top = static_cast<int>(work.top) +
                  std::max(0, static_cast<int>(work.bottom - work.top - height) / 2);
  // `this` goes in as the creation parameter.
  CreateWindowExW(0, kClassName, L"Quorvel", kStyle, left, top, width, height, nullptr, nullptr,
                  instance_, this);
  return hwnd_ != nullptr;
}

void TForm1::ApplyFont(HWND control) {
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
}

// Messages that are not handled here, and those that break out of the switch, go to
// DefWindowProcW.
LRESULT TForm1::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE:
      OnCreate();
      return 0;
    case WM_SIZE:
      Layout();
      return 0;
    case WM_DPICHANGED: {
      // HIWORD holds the new dpi. Rescale runs before the window is moved, so the WM_SIZE that
      // SetWindowPos sends lays out the controls at the new scale.
      Rescale(HIWORD(wparam));
      const RECT* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_NOTIFY:
      return OnNotify(*reinterpret_cast<const NMHDR*>(lparam));
    case WM_DRAWITEM:
      // Only the status bar's owner-drawn part is drawn here. Other owner-draw requests go to the
      // default procedure.
      if (wparam == kStatusBarId) {
        DrawArchivePanel(*reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
        return TRUE;
      }
      break;
    case WM_COMMAND:
      // The low word is the command id, whether it comes from a toolbar button, a context-menu
      // item or a key.
      OnCommand(LOWORD(wparam));
      return 0;
    case WM_CONTEXTMENU:
      if (reinterpret_cast<HWND>(wparam) == list_) {
        POINT at{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
        // The point (-1, -1) means the menu was asked for from the keyboard and not with the
        // mouse.
        if (at.x == -1 && at.y == -1) {
          // From the keyboard (Shift+F10, the menu key): under the focused row.
          RECT row{LVIR_LABEL, 0, 0, 0};
          const int focused = ListView_GetNextItem(list_, -1, LVNI_FOCUSED);
          // With no focused row, or no rectangle for it, the list's client area is used instead,
          // so the menu opens at the list's bottom-left corner.
          if (focused < 0 || !ListView_GetItemRect(list_, focused, &row, LVIR_LABEL)) {
            GetClientRect(list_, &row);
          }
          at = {row.left, row.bottom};
          ClientToScreen(list_, &at);
        }
        ShowContextMenu(at);
        return 0;
      }
      break;
    case WM_DROPFILES:
      OnDropFiles(reinterpret_cast<HDROP>(wparam));
      return 0;
    // Runs the tasks `tasks_` has queued. They run here, on this window's thread, when this
    // message arrives.
    case kRunTasksMessage:
      tasks_.RunQueued();
      return 0;
    case WM_CLOSE:
      // Work under way stops first; the window goes once it has.
      worker_.Cancel();
      DestroyWindow(hwnd_);
      return 0;
    case WM_DESTROY:
      // Cleared so the destructor does not destroy the window a second time. The quit message ends
      // the message loop in wWinMain.
      hwnd_ = nullptr;
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(hwnd_, message, wparam, lparam);
}

// Order matters here. The font exists before any control gets it, the toolbar exists before
// MakePictures sends to it, the status bar exists before the progress bar that lies over it, and
// Layout runs once all of them are in place.
void TForm1::OnCreate() {
  tasks_.Attach(hwnd_);
  MakeFont();

  toolbar_ =
      CreateWindowExW(0, TOOLBARCLASSNAMEW, L"ToolBar1",
                      WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_NORESIZE |
                          CCS_NODIVIDER | CCS_NOPARENTALIGN,
                      0, 0, 0, 0, hwnd_, reinterpret_cast<HMENU>(kToolBarId), instance_, nullptr);
  // Must be sent before any buttons are added.
  SendMessageW(toolbar_, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  MakePictures();
  const auto separator = [this] {
    TBBUTTON b{};
    // For a separator, iBitmap holds its width in pixels, not a picture index.
    b.iBitmap = Scaled(kSeparatorWidth);
    b.fsStyle = BTNS_SEP;
    return b;
  };
  const auto button = [](int picture_index, int command) {
    TBBUTTON b{};
    b.iBitmap = picture_index;
    b.idCommand = command;
    b.fsState = TBSTATE_ENABLED;
    b.fsStyle = BTNS_BUTTON;
    return b;
  };
  // Picture indexes 0, 1 and 2 follow the order of the AddPicture calls in MakePictures: the new
  // page, the open folder and the folder with the arrow.
  const TBBUTTON buttons[] = {separator(),
                              button(0, kAddFilesCommand),  // ToolButton2
                              button(1, kOpenCommand),      // ToolButton4
                              separator(),
                              separator(),
                              button(2, kExtractCommand),  // ToolButton6
                              separator()};
  SendMessageW(toolbar_, TB_ADDBUTTONSW, std::size(buttons), reinterpret_cast<LPARAM>(buttons));
  SendMessageW(toolbar_, TB_SETBUTTONSIZE, 0,
               MAKELPARAM(Scaled(kButtonSize.cx), Scaled(kButtonSize.cy)));

  // LVS_OWNERDATA: the list stores only a row count, and each text is asked for through
  // LVN_GETDISPINFOW.
  list_ = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"ListView1",
                          WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA |
                              LVS_SHOWSELALWAYS | LVS_EDITLABELS,
                          0, 0, 0, 0, hwnd_, reinterpret_cast<HMENU>(kListId), instance_, nullptr);
  ApplyFont(list_);
  ListView_SetExtendedListViewStyle(
      list_, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER | LVS_EX_INFOTIP | LVS_EX_LABELTIP);
  const std::pair<const char16_t*, int> columns[] = {{app::kNameColumn, kNameColumnWidth},
                                                     {app::kSizeColumn, kSizeColumnWidth}};
  // Exactly two columns: 0 is the name and 1 is the size. OnNotify, SortBy and Rescale all count
  // on this.
  for (int i = 0; i < 2; ++i) {
    std::wstring title = W(columns[i].first);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    // `title` stays alive until the insert has read it.
    column.pszText = title.data();
    column.cx = Scaled(columns[i].second);
    column.iSubItem = i;
    ListView_InsertColumn(list_, i, &column);
  }

  // Siblings clip each other: the progress bar lies over the status bar.
  status_ = CreateWindowExW(0, STATUSCLASSNAMEW, L"",
                            WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | SBARS_TOOLTIPS, 0, 0, 0, 0,
                            hwnd_, reinterpret_cast<HMENU>(kStatusBarId), instance_, nullptr);
  ApplyFont(status_);
  SendMessageW(status_, SB_SETMINHEIGHT, Scaled(kStatusBarHeight), 0);
  // No archive is open yet, so this first arrangement gives the archive part a width of 0.
  ArrangeStatus();

  // Over the status bar's right-hand part, kept at its place from the top
  // left corner rather than tied to the bar.
  progress_ = CreateWindowExW(0, PROGRESS_CLASSW, L"ProgressBar1",
                              WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0, hwnd_,
                              reinterpret_cast<HMENU>(kProgressBarId), instance_, nullptr);
  // This 0–100 range is only the starting state; ShowProgress switches the range to
  // 0–kProgressSteps.
  SendMessageW(progress_, PBM_SETRANGE32, 0, 100);
  SendMessageW(progress_, PBM_SETPOS, 0, 0);

  // Turns files dropped on the window into WM_DROPFILES, which OnDropFiles handles.
  DragAcceptFiles(hwnd_, TRUE);
  Layout();
  // Disables Extract, since no archive is open yet.
  UpdateCommands();
}

// The new font is given to the controls before the old one is deleted, so no control is left
// holding a deleted handle. Controls that do not exist yet, during OnCreate, are skipped.
void TForm1::MakeFont() {
  HFONT old = font_;
  font_ = MakeFormFont(dpi_);
  for (HWND control : {list_, status_}) {
    if (control != nullptr) ApplyFont(control);
  }
  if (old != nullptr) DeleteObject(old);
}

// Builds three pictures at the scaled size, always in the same order. The toolbar is switched to
// the new list before the old list is destroyed.
void TForm1::MakePictures() {
  const SIZE picture{Scaled(kPictureSize.cx), Scaled(kPictureSize.cy)};
  HIMAGELIST old = pictures_;
  pictures_ = ImageList_Create(picture.cx, picture.cy, ILC_COLOR24 | ILC_MASK, 3, 0);
  AddPicture(pictures_, SIID_DOCNOASSOC, 0, picture);
  AddPicture(pictures_, SIID_FOLDEROPEN, 4, picture);
  AddPicture(pictures_, SIID_FOLDER, 3, picture);
  SendMessageW(toolbar_, TB_SETBITMAPSIZE, 0, MAKELPARAM(picture.cx, picture.cy));
  SendMessageW(toolbar_, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(pictures_));
  if (old != nullptr) ImageList_Destroy(old);
}

// A zero or unchanged dpi does nothing.
void TForm1::Rescale(UINT dpi) {
  if (dpi == 0 || dpi == dpi_) return;
  const UINT old = dpi_;
  dpi_ = dpi;
  MakeFont();
  MakePictures();
  SendMessageW(toolbar_, TB_SETBUTTONSIZE, 0,
               MAKELPARAM(Scaled(kButtonSize.cx), Scaled(kButtonSize.cy)));
  // Separators keep their described width too.
  for (int i = 0; i < static_cast<int>(SendMessageW(toolbar_, TB_BUTTONCOUNT, 0, 0)); ++i) {
    TBBUTTON button{};
    SendMessageW(toolbar_, TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&button));
    if ((button.fsStyle & BTNS_SEP) == 0) continue;
    TBBUTTONINFOW info{};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_BYINDEX | TBIF_SIZE;
    info.cx = static_cast<WORD>(Scaled(kSeparatorWidth));
    SendMessageW(toolbar_, TB_SETBUTTONINFOW, i, reinterpret_cast<LPARAM>(&info));
  }
  // Columns keep the widths the user gave them, in the new pixels.
  for (int column = 0; column < 2; ++column) {
    // Scales the current width by new dpi / old dpi: 200 pixels at 96 dpi become 300 at 144. `old`
    // was saved before `dpi_` changed.
    ListView_SetColumnWidth(list_, column,
                            MulDiv(ListView_GetColumnWidth(list_, column), static_cast<int>(dpi),
                                   static_cast<int>(old)));
  }
  // The new minimum height takes effect when Layout sends WM_SIZE to the bar.
  SendMessageW(status_, SB_SETMINHEIGHT, Scaled(kStatusBarHeight), 0);
  Layout();
}

// The toolbar gets a fixed scaled height across the top. The status bar places itself at the
// bottom. The list fills the space between them, and the progress bar keeps a fixed scaled place.
void TForm1::Layout() {
  RECT client{};
  GetClientRect(hwnd_, &client);
  const int width = client.right;
  SetWindowPos(toolbar_, nullptr, 0, 0, width, Scaled(kToolBarHeight), SWP_NOZORDER);
  // The status bar moves and sizes itself on this message. Its new height is read back below.
  SendMessageW(status_, WM_SIZE, 0, 0);
  ArrangeStatus();
  RECT status{};
  GetWindowRect(status_, &status);
  const int status_height = status.bottom - status.top;
  const int list_top = Scaled(kToolBarHeight);
  SetWindowPos(list_, nullptr, 0, list_top, width,
               std::max(0, static_cast<int>(client.bottom) - status_height - list_top),
               SWP_NOZORDER);
  // HWND_TOP without SWP_NOZORDER, so the progress bar stays above the status bar it covers.
  SetWindowPos(progress_, HWND_TOP, Scaled(kProgressBarPlace.left), Scaled(kProgressBarPlace.top),
               Scaled(kProgressBarPlace.right - kProgressBarPlace.left),
               Scaled(kProgressBarPlace.bottom - kProgressBarPlace.top), 0);
}

LRESULT TForm1::OnNotify(const NMHDR& header) {
  if (header.hwndFrom == list_) {
    switch (header.code) {
      case LVN_GETDISPINFOW: {
        // const_cast, because the list expects pszText to be written into the notification it
        // sent.
        auto& info = *reinterpret_cast<NMLVDISPINFOW*>(const_cast<NMHDR*>(&header));
        if ((info.item.mask & LVIF_TEXT) == 0) return 0;
        const std::size_t member = MemberOf(info.item.iItem);
        // Rows past the end, such as those asked for while a new archive is loading, get no text.
        if (member >= archive_.size()) return 0;
        // The text lives in the member `shown_text_`, so the pointer is still valid after this
        // returns. The toolbar tooltips share it, and each new request overwrites it.
        shown_text_ = info.item.iSubItem == 0
                          ? W(archive_.DisplayName(member))
                          : W(maf::Utf8ToUtf16(maf::SizeText(archive_.entry(member).size)));
        info.item.pszText = shown_text_.data();
        return 0;
      }
      case LVN_GETINFOTIPW: {
        auto& tip = *reinterpret_cast<NMLVGETINFOTIPW*>(const_cast<NMHDR*>(&header));
        const std::size_t member = MemberOf(tip.iItem);
        // lstrcpynW cuts the text to cchTextMax characters, the terminator included. A buffer with
        // no room gets nothing.
        if (member >= archive_.size() || tip.cchTextMax <= 0) return 0;
        // The stored name in full, and why a greyed member cannot be taken out.
        std::wstring text = W(archive_.StoredName(member));
        if (!archive_.Recoverable(member)) {
          text += L"\n" + W(maf::Utf8ToUtf16(archive_.LostReason(member)));
        }
        lstrcpynW(tip.pszText, text.c_str(), tip.cchTextMax);
        return 0;
      }
      case NM_CUSTOMDRAW: {
        auto& draw = *reinterpret_cast<NMLVCUSTOMDRAW*>(const_cast<NMHDR*>(&header));
        // The prepaint stage asks for a notification for each item. There, dwItemSpec is the row,
        // and rows of members that cannot be recovered are drawn grey.
        if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
        if (draw.nmcd.dwDrawStage == CDDS_ITEMPREPAINT &&
            !archive_.Recoverable(MemberOf(static_cast<int>(draw.nmcd.dwItemSpec)))) {
          draw.clrText = GetSysColor(COLOR_GRAYTEXT);
        }
        return CDRF_DODEFAULT;
      }
      case LVN_KEYDOWN: {
        const auto& key = *reinterpret_cast<const NMLVKEYDOWN*>(&header);
        // Two separate checks, so a key that is neither Delete nor F2 does nothing.
        if (key.wVKey == VK_DELETE) DeleteSelected();
        if (key.wVKey == VK_F2) EditSelectedCaption();
        return 0;
      }
      case LVN_BEGINLABELEDITW:
        // Only a sound archive can be changed, and only one change at a time.
        return !archive_.is_open() || archive_.damaged() || busy() ? TRUE : FALSE;
      case LVN_ENDLABELEDITW: {
        const auto& edit = *reinterpret_cast<const NMLVDISPINFOW*>(&header);
        // No text: the edit was cancelled. The caption changes only once the
        // archive has, when it is read again.
        if (edit.item.pszText != nullptr) {
          RenameMember(MemberOf(edit.item.iItem), U(std::wstring(edit.item.pszText)));
        }
        // FALSE always, so the list never keeps the typed text itself. The new name shows once
        // RenameMember's job has finished and the archive is read again.
        return FALSE;
      }
      // Selection changes decide the enabled state of the toolbar.
      case LVN_ITEMCHANGED:
        UpdateCommands();
        return 0;
      case LVN_ITEMACTIVATE:  // Enter, a double click
        OpenSelectedMember();
        return 0;
      case LVN_BEGINDRAG:
        DragSelectedMembers();
        return 0;
      case LVN_COLUMNCLICK:
        SortBy(reinterpret_cast<const NMLISTVIEW*>(&header)->iSubItem);
        return 0;
    }
  }
  // A tooltip sender is matched against the toolbar's own tooltip window. Its idFrom is the
  // command id of the button under the mouse.
  if (header.hwndFrom == reinterpret_cast<HWND>(SendMessageW(toolbar_, TB_GETTOOLTIPS, 0, 0)) &&
      header.code == TTN_GETDISPINFOW) {
    auto& tip = *reinterpret_cast<NMTTDISPINFOW*>(const_cast<NMHDR*>(&header));
    const char16_t* text = nullptr;
    switch (tip.hdr.idFrom) {
      case kAddFilesCommand:
        text = app::kAddFilesTip;
        break;
      case kOpenCommand:
        text = app::kOpenArchiveText;
        break;
      case kExtractCommand:
        // The Extract button's tip follows its two roles.
        text = busy() ? app::kStopExtractingText : app::kExtractFilesText;
        break;
    }
    if (text != nullptr) {
      shown_text_ = W(text);
      tip.lpszText = shown_text_.data();
    }
    return 0;
  }
  return 0;
}

void TForm1::OnCommand(int command) {
  // Code page commands come first, in the range kFirstCodePageCommand plus the offered count. With
  // three pages offered, kFirstCodePageCommand + 2 picks the third.
  const std::vector<maf::CodePage> code_pages = app::OfferedCodePages();
  if (command >= kFirstCodePageCommand &&
      command < kFirstCodePageCommand + static_cast<int>(code_pages.size())) {
    SetCodePage(code_pages[static_cast<std::size_t>(command - kFirstCodePageCommand)]);
    return;
  }
  switch (command) {
    case kAddFilesCommand:
      ToolButton2Click();
      break;
    case kOpenCommand:
      ToolButton4Click();
      break;
    case kExtractCommand:
      ToolButton6Click();
      break;
    case kTestCommand:
      TestArchive();
      break;
    case kDeleteCommand:
      DeleteSelected();
      break;
    case kRenameCommand:
      EditSelectedCaption();
      break;
    case kOpenMemberCommand:
      OpenSelectedMember();
      break;
    case kAddToArchiveCommand:
      AddToArchive();
      break;
    case kQuitCommand:
      // Posted rather than destroying the window, so quitting takes the WM_CLOSE path, which
      // cancels any running work first.
      PostMessageW(hwnd_, WM_CLOSE, 0, 0);
      break;
  }
}

void TForm1::ShowContextMenu(POINT at) {
  // While busy, every item but Quit is greyed. A damaged archive can still be opened, extracted
  // and tested, but members cannot be added, deleted or renamed.
  HMENU menu = CreatePopupMenu();
  const bool open = archive_.is_open();
  const auto add = [&](int command, const char16_t* text, const wchar_t* key, bool enabled) {
    std::wstring caption = W(text);
    if (key != nullptr) caption += std::wstring(L"\t") + key;
    AppendMenuW(menu, MF_STRING | (enabled ? 0 : MF_GRAYED), command, caption.c_str());
  };
  add(kOpenMemberCommand, app::kOpenMemberText, L"Enter",
      open && !busy() && ListView_GetSelectedCount(list_) == 1);
  add(kExtractCommand, app::kExtractFilesText, L"Ctrl+E", open && !busy());
  add(kTestCommand, app::kTestArchiveText, L"Ctrl+T", open && !busy());
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  add(kAddToArchiveCommand, app::kAddToArchiveText, nullptr,
      open && !busy() && !archive_.damaged());
  add(kDeleteCommand, app::kDeleteFromArchiveText, L"Del",
      open && !busy() && !archive_.damaged() && ListView_GetSelectedCount(list_) > 0);
  add(kRenameCommand, app::kRenameText, L"F2",
      open && !busy() && !archive_.damaged() && ListView_GetSelectedCount(list_) == 1);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  HMENU code_page_menu = CreatePopupMenu();
  const std::vector<maf::CodePage> code_pages = app::OfferedCodePages();
  for (std::size_t i = 0; i < code_pages.size(); ++i) {
    MENUITEMINFOW item{};
    item.cbSize = sizeof item;
    item.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING;
    item.fType = MFT_RADIOCHECK;
    // A radio check marks the archive's current code page. The whole submenu is disabled while
    // busy.
    item.fState =
        (code_pages[i] == archive_.code_page() ? MFS_CHECKED : 0) | (busy() ? MFS_DISABLED : 0);
    // Ids are counted the same way OnCommand reads them back.
    item.wID = kFirstCodePageCommand + static_cast<UINT>(i);
    std::wstring text = W(app::CodePageText(code_pages[i]));
    item.dwTypeData = text.data();
    InsertMenuItemW(code_page_menu, static_cast<UINT>(i), TRUE, &item);
  }
  AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(code_page_menu),
              W(app::kCodePageMenuText).c_str());
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  add(kQuitCommand, app::kQuitText, L"Ctrl+Q", true);
  // No TPM_RETURNCMD, so the chosen item arrives later as WM_COMMAND and goes through OnCommand.
  TrackPopupMenu(menu, TPM_RIGHTBUTTON, at.x, at.y, 0, hwnd_, nullptr);
  // Destroying the menu also destroys the code-page submenu attached to it.
  DestroyMenu(menu);
}

void TForm1::OnDropFiles(HDROP drop) {
  std::vector<std::filesystem::path> files;
  // The index 0xFFFFFFFF asks for the number of dropped files.
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    // The length query does not count the terminator, hence + 1. The string is then cut to the
    // length actually copied.
    std::wstring name(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
    name.resize(DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size())));
    files.emplace_back(name);
  }
  // The drop is freed before the busy check, so it is released even when it is ignored.
  DragFinish(drop);
  if (busy()) return;
  // One archive dropped opens; other files go into the open archive,
  // through the packer, where the user sees them before they are added.
  switch (app::ChooseDropUse(files, archive_.is_open(), archive_.damaged())) {
    case app::DropUse::kOpen:
      OpenArchive(files[0]);
      break;
    case app::DropUse::kAdd:
      if (add_files_to) add_files_to(archive_.path(), archive_.code_page(), files);
      break;
    case app::DropUse::kNone:
    case app::DropUse::kRefuseDamaged:
    case app::DropUse::kPackNew:
      break;
  }
}

// Stores the message and then works out the part widths again, because they depend on its length.
void TForm1::SetStatusText(const std::u16string& text) {
  message_ = W(text);
  ArrangeStatus();
}

std::wstring TForm1::StatusText() const {
  // The low word of the reply is the length of part 1's text.
  const auto length = LOWORD(SendMessageW(status_, SB_GETTEXTLENGTHW, 1, 0));
  std::wstring text(length + 1u, L'\0');
  SendMessageW(status_, SB_GETTEXTW, 1, reinterpret_cast<LPARAM>(text.data()));
  text.resize(length);
  return text;
}

std::wstring TForm1::ArchiveText() const { return archive_name_ + archive_tail_; }

// All three strings are cleared first, so with no archive open the part, its tooltip and the
// caption all show nothing about one.
void TForm1::ShowSummary() {
  archive_name_.clear();
  archive_tail_.clear();
  archive_tip_.clear();
  if (archive_.is_open()) {
    archive_name_ = archive_.path().filename().wstring();
    // SummaryText puts " — " between the name and what the archive holds.
    const std::wstring whole = W(app::SummaryText(
        U(archive_name_), static_cast<std::int64_t>(archive_.size()), archive_.TotalSize()));
    // The tail is everything after the name, the " — " included. It is kept apart from the name so
    // that only the name gets shortened when space runs out.
    archive_tail_ = whole.substr(archive_name_.size());
    archive_tip_ = archive_.path().wstring();
  }
  // Part 0's tooltip shows the archive's full path.
  SendMessageW(status_, SB_SETTIPTEXTW, 0, reinterpret_cast<LPARAM>(archive_tip_.c_str()));
  // The caption names the open archive: "photos.MAF — Quorvel".
  const std::wstring caption = archive_name_.empty() ? L"Quorvel" : archive_name_ + L" — Quorvel";
  SetWindowTextW(hwnd_, caption.c_str());
  // Clears any message, and with it the part widths are worked out again.
  SetStatusText({});
}

// Measures with `font_` in the status bar's DC, the same font DrawArchivePanel draws with. Empty
// text returns 0 without getting a DC.
int TForm1::TextWidth(const std::wstring& text) const {
  if (text.empty()) return 0;
  HDC dc = GetDC(status_);
  HGDIOBJ old = SelectObject(dc, font_);
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(status_, dc);
  return size.cx;
}

namespace {

// Room a status bar's part takes around its text: its borders and margins.
constexpr int kPartPadding = 8;
constexpr int kPartGap = 8;  // between the text and the progress bar

}  // namespace

// Divides the space left of the progress bar into an archive part, a message part and a last part
// that runs under the bar.
void TForm1::ArrangeStatus() {
  if (status_ == nullptr) return;
  RECT client{};
  GetClientRect(status_, &client);
  const int padding = Scaled(kPartPadding);
  // The usable width is whichever is less, the bar's client width or the progress bar's left edge,
  // minus the gap.
  const int width =
      std::max(0, std::min(static_cast<int>(client.right), Scaled(kProgressBarPlace.left)) -
                      Scaled(kPartGap));
  const int archive_need =
      archive_name_.empty() ? 0 : TextWidth(archive_name_ + archive_tail_) + padding;
  const int message_need = message_.empty() ? 0 : TextWidth(message_) + padding;
  // The archive keeps at least half the width when the message would take
  // more; a short message leaves it the rest.
  int archive = std::min(archive_need, width);
  if (message_need > 0 && archive > 0)
    archive = std::min(archive_need, std::max(width - message_need, width / 2));
  // These are right edges. max(archive, width) keeps them from decreasing, and -1 stretches the
  // last part to the bar's end.
  int parts[] = {archive, std::max(archive, width), -1};
  SendMessageW(status_, SB_SETPARTS, std::size(parts), reinterpret_cast<LPARAM>(parts));
  // Part 0 is owner-drawn, so its text comes from DrawArchivePanel and no string is passed.
  SendMessageW(status_, SB_SETTEXTW, 0 | SBT_OWNERDRAW, 0);
  SendMessageW(status_, SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(message_.c_str()));
  SendMessageW(status_, SB_SETTEXTW, 2, reinterpret_cast<LPARAM>(L""));
  // Repaints, so part 0 is drawn again at its new width.
  InvalidateRect(status_, nullptr, TRUE);
}

// The room leaves out the padding and the full tail, so the tail always shows whole and only the
// name is shortened.
std::wstring TForm1::ShownArchiveName() const {
  RECT part{};
  SendMessageW(status_, SB_GETRECT, 0, reinterpret_cast<LPARAM>(&part));
  const int room =
      static_cast<int>(part.right - part.left) - Scaled(kPartPadding) - TextWidth(archive_tail_);
  std::wstring shown = archive_name_;
  // A name that fits is shown unchanged.
  if (TextWidth(shown) <= room) return shown;
  // Cut from the middle, where a name's least telling part usually is: its
  // beginning and its extension stay.
  std::wstring head = archive_name_.substr(0, archive_name_.size() / 2);
  std::wstring tail = archive_name_.substr(archive_name_.size() / 2);
  // Takes characters off the head and the tail in turn, with an ellipsis between them. For
  // example, "abcdef" gives "ab…def", then "ab…ef", then "a…ef". Once one half is empty only the
  // other shrinks, and the loop stops when both are empty.
  for (bool from_head = true; !head.empty() || !tail.empty(); from_head = !from_head) {
    if ((from_head && !head.empty()) || tail.empty()) {
      head.pop_back();
    } else {
      tail.erase(0, 1);
    }
    shown = head + L"\u2026" + tail;
    if (TextWidth(shown) <= room) return shown;
  }
  // If even the ellipsis alone does not fit, nothing is shown.
  return TextWidth(L"\u2026") <= room ? L"\u2026" : L"";
}

// Nothing is drawn while no archive is open. DT_END_ELLIPSIS cuts the text further when even the
// tail is wider than the part.
void TForm1::DrawArchivePanel(const DRAWITEMSTRUCT& item) {
  if (archive_name_.empty()) return;
  RECT box = item.rcItem;
  // Half the padding on the left, matching the part's margin.
  box.left += Scaled(kPartPadding) / 2;
  SetBkMode(item.hDC, TRANSPARENT);
  SetTextColor(item.hDC, GetSysColor(COLOR_BTNTEXT));
  // The DC belongs to the status bar, so its font is put back afterwards.
  HGDIOBJ old = SelectObject(item.hDC, font_);
  const std::wstring shown = ShownArchiveName() + archive_tail_;
  DrawTextW(item.hDC, shown.c_str(), static_cast<int>(shown.size()), &box,
            DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  SelectObject(item.hDC, old);
}

void TForm1::UpdateCommands() {
  const bool open = archive_.is_open();
  SendMessageW(toolbar_, TB_ENABLEBUTTON, kAddFilesCommand, MAKELPARAM(!busy(), 0));
  SendMessageW(toolbar_, TB_ENABLEBUTTON, kOpenCommand, MAKELPARAM(!busy(), 0));
  // Extract stays enabled while busy because it then works as the stop button.
  SendMessageW(toolbar_, TB_ENABLEBUTTON, kExtractCommand, MAKELPARAM(open || busy(), 0));
}

void TForm1::OpenArchive(const std::filesystem::path& chosen) {
  // Also used to read the open archive again after a change. It is refused while a job runs.
  if (busy()) return;
  const std::filesystem::path path = chosen;  // `chosen` may be the open archive's own
  // The row count drops to 0 before `archive_` changes, so the list asks for no rows while the
  // archive is being replaced.
  ListView_SetItemCountEx(list_, 0, 0);
  maf::ArchiveDamage damage;
  try {
    // The archive keeps its current code page when it is opened.
    damage = archive_.Open(path, archive_.code_page());
  } catch (...) {
    // On failure no archive stays open, and the summary and buttons show that before the error
    // appears.
    archive_.Close();
    ShowSummary();
    UpdateCommands();
    ShowFailure(hwnd_, std::current_exception());
    return;
  }
  // Old row indexes point at the old members, so they are dropped. SortBy flips the direction
  // again when it is given the same column, so flipping it first keeps the direction the user
  // chose.
  rows_.clear();
  if (sort_column_ >= 0) {
    // The new archive is shown in the order the user chose.
    sort_descending_ = !sort_descending_;
    SortBy(sort_column_);
  }
  ListView_SetItemCountEx(list_, static_cast<int>(archive_.size()), 0);
  InvalidateRect(list_, nullptr, TRUE);
  SendMessageW(progress_, PBM_SETPOS, 0, 0);
  ShowSummary();
  UpdateCommands();
  // A damaged archive still opens. The warning includes how many members can still be recovered.
  if (!damage.sound()) {
    const app::Report report =
        app::DamageReport(FileNameText(path), damage.messages,
                          static_cast<std::int64_t>(archive_.RecoverableCount()));
    ShowReport(hwnd_, report.text + u"\n\n" + report.informative, MB_ICONWARNING);
  }
}

// With `rows_` empty, the row is the member itself. Rows out of range pass through unchanged, and
// a row of -1 becomes a very large index, so callers check the result against archive_.size().
std::size_t TForm1::MemberOf(int row) const {
  const auto index = static_cast<std::size_t>(row);
  return index < rows_.size() ? rows_[index] : index;
}

// Members in ascending order. With nothing selected, every member is returned: for an archive of
// 4, {0, 1, 2, 3}. DeleteSelected guards against this default.
std::vector<std::size_t> TForm1::SelectedMembers() const {
  std::vector<std::size_t> members;
  for (int row = ListView_GetNextItem(list_, -1, LVNI_SELECTED); row >= 0;
       row = ListView_GetNextItem(list_, row, LVNI_SELECTED)) {
    members.push_back(MemberOf(row));
  }
  std::sort(members.begin(), members.end());
  if (members.empty()) {
    members.resize(archive_.size());
    for (std::size_t i = 0; i < members.size(); ++i) members[i] = i;
  }
  return members;
}

void TForm1::ToolButton2Click() {
  if (busy()) return;
  // `show_packer` may be empty, in which case nothing happens.
  if (show_packer) show_packer();
}

void TForm1::ToolButton4Click() {
  if (busy()) return;
  // The `choose_archive` hook replaces the file dialog when it is set.
  const std::optional<std::filesystem::path> chosen =
      choose_archive ? choose_archive() : ChooseArchiveToOpen(hwnd_);
  if (chosen) OpenArchive(*chosen);
}

// The end callback refreshes the buttons before the caller's own callback runs. They are also
// refreshed once right after the job starts.
void TForm1::StartJob(std::unique_ptr<app::Job> job, app::Worker::Finished finished) {
  worker_.Start(std::move(job),
                [this, finished = std::move(finished)](app::Job& ended, const app::JobEnd& end) {
                  UpdateCommands();
                  if (finished) finished(ended, end);
                });
  UpdateCommands();
}

void TForm1::ShowProgress(std::int64_t done, std::int64_t total) {
  // The range is set again on each call. The product is taken in 64 bits: 3 of 8 gives 375. A
  // total of 0 or less shows 0.
  SendMessageW(progress_, PBM_SETRANGE32, 0, kProgressSteps);
  SendMessageW(progress_, PBM_SETPOS,
               total <= 0 ? 0 : static_cast<WPARAM>(done * kProgressSteps / total), 0);
}

void TForm1::ToolButton6Click() {
  if (busy()) {
    // The same button stops the work.
    worker_.Cancel();
    return;
  }
  if (!archive_.is_open()) return;
  const std::optional<ExtractTarget> target =
      choose_extract_target ? choose_extract_target() : ChooseExtractTarget(hwnd_);
  if (!target) return;
  // When this gives no result, the warning that nothing can be extracted is shown instead of
  // starting a job.
  const std::optional<app::MemberSet> members = archive_.RecoverableMembers(SelectedMembers());
  if (!members) {
    ShowReport(hwnd_, app::kNothingToExtractText, MB_ICONWARNING);
    return;
  }
  app::ExtractRequest request = RequestFor(*members, target->folder);
  // The archive's name without its extension goes into the request as `folder_name`.
  request.folder_name = maf::PathToUtf8(archive_.path().stem());
  request.full_paths = target->full_paths;
  StartJob(ExtractJobShowingProgress(std::move(request)),
           [this](app::Job&, const app::JobEnd& end) {
             // Done fills the bar; stopped or failed empties it, and only a failure shows an
             // error.
             if (end.done()) {
               SendMessageW(progress_, PBM_SETPOS, kProgressSteps, 0);
               SetStatusText(app::kDoneText);
             } else if (end.cancelled) {
               SendMessageW(progress_, PBM_SETPOS, 0, 0);
               SetStatusText(app::kStoppedText);
             } else {
               SendMessageW(progress_, PBM_SETPOS, 0, 0);
               SetStatusText(app::kFailedText);
               ShowFailure(hwnd_, end.failure);
             }
           });
}

void TForm1::TestArchive() {
  if (busy() || !archive_.is_open()) return;
  // Tests the archive file with the current code page.
  SetStatusText(app::kTestingText);
  StartJob(std::make_unique<app::TestJob>(archive_.path(), archive_.code_page()),
           [this](app::Job& job, const app::JobEnd& end) {
             if (!end.done()) {
               // On failure, the summary clears the "testing" text before the error is shown.
               ShowSummary();
               ShowFailure(hwnd_, end.failure);
               return;
             }
             // The check is read from the finished TestJob, the job started just above.
             const maf::ArchiveCheck& check = static_cast<app::TestJob&>(job).check();
             SetStatusText(check.sound() ? app::kSoundText : app::kDamagedText);
             const app::Report report = app::CheckReport(FileNameText(archive_.path()), check);
             ShowReport(hwnd_, report.text + u"\n\n" + report.informative,
                        check.sound() ? MB_ICONINFORMATION : MB_ICONWARNING);
           });
}

void TForm1::DeleteSelected() {
  if (busy() || !archive_.is_open() || archive_.damaged()) return;
  // Needs an explicit selection, because SelectedMembers would otherwise give every member.
  if (ListView_GetSelectedCount(list_) == 0) return;  // never the whole archive by default
  std::vector<std::size_t> members = SelectedMembers();
  if (!Ask(hwnd_, app::DeleteQuestion(static_cast<std::int64_t>(members.size()),
                                      FileNameText(archive_.path())))) {
    return;
  }
  SetStatusText(app::kDeletingText);
  auto job = std::make_unique<app::DeleteJob>(
      app::DeleteRequest{archive_.path(), std::move(members), archive_.code_page()});
  job->on_progress = [this](std::int64_t done, std::int64_t total, const std::u16string&) {
    ShowProgress(done, total);
  };
  StartJob(std::move(job), [this](app::Job&, const app::JobEnd& end) {
    SendMessageW(progress_, PBM_SETPOS, 0, 0);
    if (end.done()) {
      // Selection is cleared before reading the archive again, since the same rows would then show
      // other members.
      ListView_SetItemState(list_, -1, 0, LVIS_SELECTED);
      OpenArchive(archive_.path());
      return;
    }
    SetStatusText(end.cancelled ? app::kDeleteStoppedText : app::kDeleteFailedText);
    if (!end.cancelled) ShowFailure(hwnd_, end.failure);
  });
}

void TForm1::EditSelectedCaption() {
  // Uses the same checks as LVN_BEGINLABELEDITW, which tests them again when the edit starts.
  if (busy() || !archive_.is_open() || archive_.damaged()) return;
  if (ListView_GetSelectedCount(list_) != 1) return;
  // The list gets focus first, so the edit box opens in it.
  SetFocus(list_);
  ListView_EditLabel(list_, ListView_GetNextItem(list_, -1, LVNI_SELECTED));
}

void TForm1::RenameMember(std::size_t member, const std::u16string& name) {
  if (busy() || !archive_.is_open() || archive_.damaged() || member >= archive_.size()) return;
  // An empty name, or one equal to the current display name, changes nothing.
  if (name.empty() || name == archive_.DisplayName(member)) return;
  if (!app::IsPlainFileName(name)) {
    ShowReport(hwnd_,
               std::u16string(app::kBadFileNameText) + u"\n\n" + app::BadFileNameDetail(name),
               MB_ICONWARNING);
    return;
  }
  // The new stored name is built from the old stored name, the old display name and the typed
  // name.
  const std::u16string new_name =
      app::RenamedStoredName(archive_.StoredName(member), archive_.DisplayName(member), name);
  try {
    // Refused now, as `maf rename` refuses it, rather than after the copy.
    maf::StoredNameFor(new_name, archive_.code_page());
  } catch (...) {
    ShowFailure(hwnd_, std::current_exception());
    return;
  }
  SetStatusText(app::kRenamingText);
  auto job = std::make_unique<app::RenameJob>(
      app::RenameRequest{archive_.path(), member, new_name, archive_.code_page()});
  job->on_progress = [this](std::int64_t done, std::int64_t total, const std::u16string&) {
    ShowProgress(done, total);
  };
  StartJob(std::move(job), [this, member](app::Job&, const app::JobEnd& end) {
    SendMessageW(progress_, PBM_SETPOS, 0, 0);
    if (!end.done()) {
      SetStatusText(end.cancelled ? app::kRenameStoppedText : app::kRenameFailedText);
      if (!end.cancelled) ShowFailure(hwnd_, end.failure);
      return;
    }
    // The archive is read again, and it is sorted again too, so the same member index may sit on
    // another row.
    OpenArchive(archive_.path());
    if (!archive_.is_open() || member >= archive_.size()) return;
    // The renamed member stays the selected row, wherever its name puts it.
    int row = static_cast<int>(member);
    if (!rows_.empty()) {
      row = static_cast<int>(std::find(rows_.begin(), rows_.end(), member) - rows_.begin());
    }
    // All rows are deselected, then only the renamed one is selected and focused.
    ListView_SetItemState(list_, -1, 0, LVIS_SELECTED);
    ListView_SetItemState(list_, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_EnsureVisible(list_, row, FALSE);
    SetStatusText(app::kRenamedText);
  });
}

void TForm1::SortBy(int column) {
  const std::size_t count = archive_.size();
  // A column outside 0–1 goes back to archive order.
  if (column < 0 || column > 1) {
    rows_.clear();
    sort_column_ = -1;
    sort_descending_ = false;
  } else {
    // The same column flips direction and a new column starts ascending. For example, clicking
    // Name twice gives ascending and then descending, and clicking Size after that gives
    // ascending.
    sort_descending_ = column == sort_column_ && !sort_descending_;
    sort_column_ = column;
    std::vector<std::size_t> order(count);
    for (std::size_t i = 0; i < count; ++i) order[i] = i;
    const bool descending = sort_descending_;
    if (column == 0) {
      // Each name's sort key, made once, so that the million comparisons a
      // large archive takes are plain byte comparisons.
      constexpr DWORD kOrder = LCMAP_SORTKEY | LINGUISTIC_IGNORECASE | SORT_DIGITSASNUMBERS;
      // Sort keys are bytes. std::string compares them as unsigned chars, which is the order sort
      // keys need.
      std::vector<std::string> keys(count);
      for (std::size_t i = 0; i < count; ++i) {
        const std::wstring name = W(archive_.DisplayName(i));
        // The first call asks for the size in bytes and the second fills the key. A call that
        // fails gives an empty key, which sorts first.
        const int size =
            LCMapStringEx(LOCALE_NAME_USER_DEFAULT, kOrder, name.c_str(),
                          static_cast<int>(name.size()), nullptr, 0, nullptr, nullptr, 0);
        keys[i].resize(static_cast<std::size_t>(std::max(size, 0)));
        LCMapStringEx(LOCALE_NAME_USER_DEFAULT, kOrder, name.c_str(), static_cast<int>(name.size()),
                      reinterpret_cast<LPWSTR>(keys[i].data()), size, nullptr, nullptr, 0);
      }
      // Stable, so members with equal keys or sizes keep their archive order.
      std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return descending ? keys[b] < keys[a] : keys[a] < keys[b];
      });
    } else {
      std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const std::int32_t left = archive_.entry(a).size;
        const std::int32_t right = archive_.entry(b).size;
        return descending ? left > right : left < right;
      });
    }
    rows_ = std::move(order);
  }
  // The rows now show other members: what was selected is no longer.
  ListView_SetItemState(list_, -1, 0, LVIS_SELECTED);
  HWND header = ListView_GetHeader(list_);
  // Only the sorted column shows an arrow, pointing in its direction.
  for (int i = 0; i < Header_GetItemCount(header); ++i) {
    HDITEMW item{};
    item.mask = HDI_FORMAT;
    Header_GetItem(header, i, &item);
    item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
    if (i == sort_column_) item.fmt |= sort_descending_ ? HDF_SORTDOWN : HDF_SORTUP;
    Header_SetItem(header, i, &item);
  }
  InvalidateRect(list_, nullptr, TRUE);
}

void TForm1::SetCodePage(maf::CodePage code_page) {
  if (busy()) return;
  // Set even with no archive open, so the next Open uses it.
  archive_.SetCodePage(code_page);
  if (!archive_.is_open()) return;
  // Names read anew: a sort by name follows them.
  if (sort_column_ == 0) {
    // Flipped first so that SortBy keeps the direction. A sort by size is left alone, because
    // sizes do not change with the code page.
    sort_descending_ = !sort_descending_;
    SortBy(0);
  }
  InvalidateRect(list_, nullptr, TRUE);
  ShowSummary();
}

void TForm1::AddToArchive() {
  if (busy() || !archive_.is_open() || archive_.damaged()) return;
  if (show_packer_for) show_packer_for(archive_.path(), archive_.code_page());
}

namespace {

// Opens `file` with the application the shell associates with its type;
// where there is none, offers the shell's chooser. False when nothing
// opened it.
bool ShellOpen(HWND owner, const std::filesystem::path& file) {
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  // NOASYNC because the call returns before the program goes on. FLAG_NO_UI keeps the shell from
  // showing its own error, so callers show theirs.
  info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.hwnd = owner;
  info.lpVerb = L"open";
  info.lpFile = file.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (ShellExecuteExW(&info)) return true;
  // Only a missing association leads to the chooser; any other failure returns false.
  if (GetLastError() != ERROR_NO_ASSOCIATION) return false;
  // OAIF_EXEC opens the file once an application is chosen, and OAIF_ALLOW_REGISTRATION lets the
  // user keep that choice.
  OPENASINFO choose{file.c_str(), nullptr, OAIF_EXEC | OAIF_ALLOW_REGISTRATION};
  return SUCCEEDED(SHOpenWithDialog(owner, &choose));
}

}  // namespace

void TForm1::OpenSelectedMember() {
  // Exactly one selected row is needed.
  if (busy() || !archive_.is_open() || ListView_GetSelectedCount(list_) != 1) return;
  const std::size_t member = MemberOf(ListView_GetNextItem(list_, -1, LVNI_SELECTED));
  const std::optional<app::MemberSet> set = archive_.RecoverableMembers({member});
  if (!set) {
    ShowReport(hwnd_, app::kNothingToExtractText, MB_ICONWARNING);
    return;
  }
  std::filesystem::path folder;
  try {
    // Extracted into the shared temporary folder, which the destructor removes. Errors from
    // creating the folder are shown, and nothing is extracted.
    folder = OpenedFolder();
  } catch (...) {
    ShowFailure(hwnd_, std::current_exception());
    return;
  }
  StartJob(ExtractJobShowingProgress(RequestFor(*set, folder)), [this](app::Job& ended,
                                                                       const app::JobEnd& end) {
    SendMessageW(progress_, PBM_SETPOS, 0, 0);
    ShowSummary();
    if (!end.done()) {
      ShowFailure(hwnd_, end.failure);
      return;
    }
    // The first extracted file is the one opened. An empty path means nothing was written, so
    // there is nothing to open.
    const std::filesystem::path file = static_cast<app::ExtractJob&>(ended).extraction().first;
    if (file.empty()) return;
    // The `open_file` hook replaces ShellOpen when it is set.
    const bool opened = open_file ? open_file(file) : ShellOpen(hwnd_, file);
    if (!opened) ShowFailure(hwnd_, std::make_exception_ptr(maf::NoApplicationError(file)));
  });
}

// Fills only the fields every extraction needs. Callers add `folder_name`, `full_paths` or
// `list_files` themselves.
app::ExtractRequest TForm1::RequestFor(const app::MemberSet& members,
                                       const std::filesystem::path& destination) const {
  app::ExtractRequest request;
  request.archive = archive_.path();
  request.members = members.members;
  request.records = members.records;
  request.destination = destination;
  request.code_page = archive_.code_page();
  return request;
}

// Each progress report shows the current member's name in the status text and moves the bar.
std::unique_ptr<app::ExtractJob> TForm1::ExtractJobShowingProgress(app::ExtractRequest request) {
  auto job = std::make_unique<app::ExtractJob>(std::move(request));
  job->on_member_progress = [this](std::int64_t done, std::int64_t total, std::size_t member,
                                   std::int64_t) {
    SetStatusText(app::kExtractingText + archive_.DisplayName(member));
    ShowProgress(done, total);
  };
  return job;
}

const std::filesystem::path& TForm1::OpenedFolder() {
  // Created the first time it is needed and then reused for as long as this window object lives.
  if (opened_folder_.empty()) {
    opened_folder_ = maf::CreateUniqueFolder(std::filesystem::temp_directory_path(), "quorvel");
  }
  return opened_folder_;
}

void TForm1::DragSelectedMembers() {
  // Extracts the selected recoverable members into a new folder and waits for them there. Then it
  // starts a drag of the extracted files.
  if (busy() || !archive_.is_open() || ListView_GetSelectedCount(list_) == 0) return;
  const std::optional<app::MemberSet> set = archive_.RecoverableMembers(SelectedMembers());
  if (!set) return;
  std::filesystem::path folder;
  try {
    // A folder of its own for each drag: the target copies from it while
    // the program goes on.
    folder = maf::CreateUniqueFolder(OpenedFolder(), "drag");
  } catch (...) {
    ShowFailure(hwnd_, std::current_exception());
    return;
  }
  app::ExtractRequest request = RequestFor(*set, folder);
  // Asks the job for the list of files it wrote, which the drag needs.
  request.list_files = true;
  std::unique_ptr<app::ExtractJob> job = ExtractJobShowingProgress(std::move(request));
  // What the job brings, kept apart from this frame: the window may close
  // before the job ends.
  struct Copies {
    bool ended = false;
    bool done = false;
    std::vector<std::filesystem::path> files;
  };
  // Shared, so the end callback and this function both reach the same record, whichever of them
  // finishes last.
  const auto copies = std::make_shared<Copies>();
  StartJob(std::move(job), [this, copies](app::Job& finished, const app::JobEnd& end) {
    copies->ended = true;
    copies->done = end.done();
    if (end.done()) copies->files = static_cast<app::ExtractJob&>(finished).extraction().files;
    // A job that ends without finishing shows its error here, and the drag then does nothing.
    if (!end.done()) ShowFailure(hwnd_, end.failure);
  });
  // The drag waits for the copies, the window going on meanwhile: its
  // messages are delivered here until the job has ended (its stop button
  // stops it).
  MSG message;
  // A nested message loop: this function only returns once the job's callback has set `ended`.
  while (!copies->ended) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got <= 0) {
      // The program ends: the quit goes on to the main loop.
      if (got == 0) PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  // Both are copied out before the drag starts.
  const bool done = copies->done;
  const std::vector<std::filesystem::path> files = copies->files;
  SendMessageW(progress_, PBM_SETPOS, 0, 0);
  ShowSummary();
  if (!done || files.empty()) return;
  // No data object means no drag. The object is released once the drag is over.
  IDataObject* data = FilesDataObject(files);
  if (data == nullptr) return;
  // The `drag_files` hook replaces DragFiles when it is set.
  if (drag_files) {
    drag_files(data);
  } else {
    DragFiles(data);
  }
  data->Release();
}

}  // namespace win
