// The Windows program's windows, created in this process and driven with
// messages as the system delivers them: the list is read through the
// ListView's own messages, commands arrive as WM_COMMAND, and the dialogs
// and message boxes are answered through the windows' hooks. Then the
// rows, the status text, the progress bar and the files on disk are
// checked.
#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>
#include <gtest/gtest.h>
#include <objbase.h>
#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/texts.h"
#include "app/worker.h"
#include "drag_out.h"
#include "extract_here.h"
#include "main_window.h"
#include "message_box.h"
#include "packer_window.h"
#include "win_test_support.h"
#include "win_text.h"

namespace {

using maf::test::BuildArchive;
using maf::wintest::TempFolder;

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Delivers the messages waiting for this thread's windows, at least once
// and until `done` holds or ten seconds have passed; returns whether it
// holds. A quit left by an earlier test's window is dropped.
bool PumpUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) continue;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    Sleep(5);
  }
}

std::wstring Caption(HWND window) {
  wchar_t text[512] = {};
  GetWindowTextW(window, text, static_cast<int>(std::size(text)));
  return text;
}

std::wstring CellText(HWND list, int row, int column) {
  wchar_t text[512] = {};
  ListView_GetItemText(list, row, column, text, static_cast<int>(std::size(text)));
  return text;
}

// The message boxes shown, each as title, text and style, answered with
// `answer`.
struct Boxes {
  struct Box {
    std::wstring title;
    std::wstring text;
    UINT style;
  };
  static inline std::vector<Box> seen;
  static inline int answer = IDOK;
  static int Answer(const std::wstring& title, const std::wstring& text, UINT style) {
    seen.push_back({title, text, style});
    return answer;
  }
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    ASSERT_TRUE(win::RegisterWindowClasses(GetModuleHandleW(nullptr)));
    Boxes::seen.clear();
    Boxes::answer = IDOK;
    win::answer_box_for_testing = &Boxes::Answer;
    app::Job::report_interval = std::chrono::milliseconds(0);
    ASSERT_TRUE(form1_.Create());
    form2_.emplace(GetModuleHandleW(nullptr), form1_.hwnd());
    ASSERT_TRUE(form2_->Create());
    win::ConnectWindows(form1_, *form2_);
    ShowWindow(form1_.hwnd(), SW_SHOWNORMAL);
    PumpUntil([] { return true; });
  }
  void TearDown() override {
    win::answer_box_for_testing = nullptr;
    app::Job::report_interval = std::chrono::milliseconds(40);
    CoUninitialize();
  }

  // An archive in the test's folder of `members`.
  std::filesystem::path Archive(const std::wstring& name,
                                const std::vector<maf::test::Member>& members) {
    const std::filesystem::path path = folder_ / name;
    WriteAll(path, BuildArchive(members));
    return path;
  }

  void Command(int command) { SendMessageW(form1_.hwnd(), WM_COMMAND, command, 0); }

  TempFolder folder_;
  win::TForm1 form1_{GetModuleHandleW(nullptr)};
  std::optional<win::TForm2> form2_;
};

// The window at its described size, its list with the described columns.
TEST_F(WindowTest, TheMainWindowHasItsDescribedShape) {
  RECT client{};
  GetClientRect(form1_.hwnd(), &client);
  const UINT dpi = GetDpiForWindow(form1_.hwnd());
  EXPECT_EQ(client.right, MulDiv(483, static_cast<int>(dpi), 96));
  EXPECT_EQ(client.bottom, MulDiv(367, static_cast<int>(dpi), 96));
  wchar_t caption[64] = {};
  GetWindowTextW(form1_.hwnd(), caption, 64);
  EXPECT_STREQ(caption, L"Quorvel");
  HWND header = ListView_GetHeader(form1_.list());
  ASSERT_EQ(Header_GetItemCount(header), 2);
  const std::pair<const wchar_t*, int> columns[] = {{L"Имя файла", 250}, {L"Размер файла", 200}};
  for (int i = 0; i < 2; ++i) {
    wchar_t title[64] = {};
    HDITEMW item{};
    item.mask = HDI_TEXT | HDI_WIDTH;
    item.pszText = title;
    item.cchTextMax = 64;
    Header_GetItem(header, i, &item);
    EXPECT_STREQ(title, columns[i].first);
    EXPECT_EQ(item.cxy, MulDiv(columns[i].second, static_cast<int>(dpi), 96));
  }
  RECT bar{};
  GetWindowRect(form1_.progress_bar(), &bar);
  MapWindowPoints(nullptr, form1_.hwnd(), reinterpret_cast<POINT*>(&bar), 2);
  EXPECT_EQ(bar.left, MulDiv(330, static_cast<int>(dpi), 96));
  EXPECT_EQ(bar.right - bar.left, MulDiv(150, static_cast<int>(dpi), 96));
}

// Opening lists the members by their display names and sizes, Cyrillic
// included, and sums them up in the status bar; an archive that cannot be
// read is named in a box and leaves no archive open.
TEST_F(WindowTest, OpeningListsTheMembers) {
  const auto archive = Archive(
      L"фото.MAF", {{"C:\\d\\\xCF\xF0\xE8.txt", "abc"}, {"C:\\d\\b.txt", std::string(512, 'b')}});
  form1_.choose_archive = [&] { return std::optional(archive); };
  Command(win::kOpenCommand);
  ASSERT_EQ(ListView_GetItemCount(form1_.list()), 2);
  EXPECT_EQ(CellText(form1_.list(), 0, 0), L"При.txt");
  EXPECT_EQ(CellText(form1_.list(), 1, 0), L"b.txt");
  EXPECT_EQ(CellText(form1_.list(), 1, 1), L"512 bytes");
  EXPECT_EQ(form1_.ArchiveText(), L"фото.MAF — 2 файла, 515 bytes");
  EXPECT_EQ(form1_.ShownArchiveName(), L"фото.MAF");
  EXPECT_EQ(form1_.StatusText(), L"");
  EXPECT_EQ(Caption(form1_.hwnd()), L"фото.MAF — Quorvel");
  EXPECT_TRUE(Boxes::seen.empty());

  const auto broken = folder_ / L"broken.MAF";
  WriteAll(broken, std::string("\x05\0\0\0", 4));
  form1_.OpenArchive(broken);
  ASSERT_EQ(Boxes::seen.size(), 1u);
  EXPECT_EQ(Boxes::seen[0].style & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
  EXPECT_NE(Boxes::seen[0].text.find(L"broken.MAF"), std::wstring::npos) << Boxes::seen[0].text;
  EXPECT_EQ(ListView_GetItemCount(form1_.list()), 0);
  EXPECT_FALSE(form1_.archive().is_open());
  EXPECT_EQ(Caption(form1_.hwnd()), L"Quorvel");
}

// Extracting runs on the worker while the window goes on: every member, or
// the selected ones, into a folder named after the archive; the status
// names each member and ends on "Готово", the bar full.
TEST_F(WindowTest, ExtractingWritesTheMembersWithoutBlockingTheWindow) {
  const auto archive =
      Archive(L"a.MAF", {{"C:\\d\\one.txt", "1"}, {"C:\\d\\two.txt", std::string(300000, '2')}});
  form1_.OpenArchive(archive);
  std::filesystem::create_directory(folder_ / L"out");
  form1_.choose_extract_target = [&] {
    return std::optional(win::ExtractTarget{folder_ / L"out"});
  };
  Command(win::kExtractCommand);
  ASSERT_TRUE(PumpUntil([&] { return !form1_.busy(); }));
  EXPECT_EQ(ReadAll(folder_ / L"out" / L"a" / L"one.txt"), "1");
  EXPECT_EQ(ReadAll(folder_ / L"out" / L"a" / L"two.txt").size(), 300000u);
  EXPECT_EQ(form1_.StatusText(), L"Готово");
  // The archive's panel keeps its summary beside the message.
  EXPECT_EQ(form1_.ArchiveText(), L"a.MAF — 2 файла, 300001 bytes");
  EXPECT_EQ(SendMessageW(form1_.progress_bar(), PBM_GETPOS, 0, 0),
            SendMessageW(form1_.progress_bar(), PBM_GETRANGE, FALSE, 0));

  ListView_SetItemState(form1_.list(), 1, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(form1_.SelectedMembers(), (std::vector<std::size_t>{1}));
  Command(win::kExtractCommand);
  ASSERT_TRUE(PumpUntil([&] { return !form1_.busy(); }));
  EXPECT_TRUE(std::filesystem::exists(folder_ / L"out" / L"a (2)" / L"two.txt"));
  EXPECT_FALSE(std::filesystem::exists(folder_ / L"out" / L"a (2)" / L"one.txt"));
}

// The extract button stops the extraction it started: nothing of it
// stays, and the status says it was stopped.
TEST_F(WindowTest, TheExtractButtonStopsItsExtraction) {
  const auto archive = Archive(L"big.MAF", {{"C:\\big.bin", std::string(32 << 20, 'b')}});
  form1_.OpenArchive(archive);
  std::filesystem::create_directory(folder_ / L"out");
  form1_.choose_extract_target = [&] {
    return std::optional(win::ExtractTarget{folder_ / L"out"});
  };
  Command(win::kExtractCommand);
  ASSERT_TRUE(form1_.busy());
  Command(win::kExtractCommand);  // the same button, now "Остановить извлечение"
  ASSERT_TRUE(PumpUntil([&] { return !form1_.busy(); }));
  EXPECT_EQ(form1_.StatusText(), L"Извлечение прервано");
  EXPECT_EQ(SendMessageW(form1_.progress_bar(), PBM_GETPOS, 0, 0), 0);
  EXPECT_TRUE(Boxes::seen.empty());
  EXPECT_TRUE(std::filesystem::is_empty(folder_ / L"out"));
  EXPECT_EQ(form1_.ArchiveText(), L"big.MAF — 1 файл, 33554432 bytes");
}

// A damaged archive is reported at opening; its lost member is not
// extracted, and it offers no deleting.
TEST_F(WindowTest, DamagedArchivesAreReportedAndReadOnly) {
  std::string bytes = BuildArchive({{"C:\\a.txt", "aaaa"}, {"C:\\b.txt", "bbbb"}});
  bytes.resize(bytes.size() - 2);
  const auto archive = folder_ / L"cut.MAF";
  WriteAll(archive, bytes);
  form1_.OpenArchive(archive);
  ASSERT_EQ(Boxes::seen.size(), 1u);
  EXPECT_EQ(Boxes::seen[0].style & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
  EXPECT_EQ(Boxes::seen[0].text.rfind(L"Архив cut.MAF повреждён.", 0), 0u) << Boxes::seen[0].text;
  EXPECT_EQ(ListView_GetItemCount(form1_.list()), 2);

  ListView_SetItemState(form1_.list(), 0, LVIS_SELECTED, LVIS_SELECTED);
  Boxes::answer = IDYES;
  Command(win::kDeleteCommand);
  EXPECT_EQ(Boxes::seen.size(), 1u);  // not even asked
  EXPECT_EQ(ReadAll(archive), bytes);

  ListView_SetItemState(form1_.list(), -1, 0, LVIS_SELECTED);
  std::filesystem::create_directory(folder_ / L"out");
  form1_.choose_extract_target = [&] {
    return std::optional(win::ExtractTarget{folder_ / L"out"});
  };
  Command(win::kExtractCommand);
  ASSERT_TRUE(PumpUntil([&] { return !form1_.busy(); }));
  EXPECT_EQ(ReadAll(folder_ / L"out" / L"cut" / L"a.txt"), "aaaa");
  EXPECT_FALSE(std::filesystem::exists(folder_ / L"out" / L"cut" / L"b.txt"));
}

// A long archive name is cut in the middle, so that what the archive holds
// and the message stay in sight and clear of the progress bar.
TEST_F(WindowTest, TheStatusBarSharesItsWidthBetweenArchiveAndMessage) {
  const std::wstring name = L"Очень длинное название архива с фотографиями отпуска, версия.MAF";
  form1_.OpenArchive(Archive(name, {{"C:\\x.txt", "x"}}));
  EXPECT_EQ(form1_.ArchiveText(), name + L" — 1 файл, 1 bytes");
  const std::wstring shown = form1_.ShownArchiveName();
  EXPECT_LT(shown.size(), name.size());
  EXPECT_NE(shown.find(L"\u2026"), std::wstring::npos) << shown;
  EXPECT_EQ(shown.substr(0, 5), name.substr(0, 5));
  EXPECT_EQ(shown.substr(shown.size() - 4), L".MAF");

  Command(win::kTestCommand);
  ASSERT_TRUE(PumpUntil([&] { return !form1_.busy(); }));
  EXPECT_EQ(form1_.StatusText(), L"Архив в порядке");
  RECT archive_part{}, message_part{}, progress{}, status{};
  SendMessageW(form1_.status_bar(), SB_GETRECT, 0, reinterpret_cast<LPARAM>(&archive_part));
  SendMessageW(form1_.status_bar(), SB_GETRECT, 1, reinterpret_cast<LPARAM>(&message_part));
  GetWindowRect(form1_.progress_bar(), &progress);
  GetWindowRect(form1_.status_bar(), &status);
  EXPECT_GT(archive_part.right - archive_part.left, 0);
  EXPECT_GT(message_part.right - message_part.left, 0);
  EXPECT_LE(status.left + message_part.right, progress.left);
}

// An edited caption renames the member in the archive as a job: the
// stored folders stay; a name with a separator, one the code page cannot
// hold, or a damaged archive change nothing.
TEST_F(WindowTest, EditingACaptionRenamesTheMember) {
  const std::string before = BuildArchive({{"C:\\docs\\x.txt", "x"}, {"C:\\y.txt", "y"}});
  const auto archive = Archive(L"r.MAF", {{"C:\\docs\\x.txt", "x"}, {"C:\\y.txt", "y"}});
  form1_.OpenArchive(archive);
  ListView_SetItemState(form1_.list(), 0, LVIS_SELECTED | LVIS_FOCUSED,
                        LVIS_SELECTED | LVIS_FOCUSED);
  Command(win::kRenameCommand);
  HWND edit = ListView_GetEditControl(form1_.list());
  ASSERT_NE(edit, nullptr);
  SetWindowTextW(edit, L"переименован.txt");
  SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
  ASSERT_TRUE(
      PumpUntil([&] { return !form1_.busy() && form1_.StatusText() == L"Файл переименован"; }));
  EXPECT_EQ(ReadAll(archive),
            BuildArchive({{"C:\\docs\\\xEF\xE5\xF0\xE5\xE8\xEC\xE5\xED\xEE\xE2\xE0\xED.txt", "x"},
                          {"C:\\y.txt", "y"}}));
  EXPECT_EQ(CellText(form1_.list(), 0, 0), L"переименован.txt");
  EXPECT_EQ(ListView_GetNextItem(form1_.list(), -1, LVNI_SELECTED), 0);
  const std::string renamed = ReadAll(archive);

  // Refused before anything is written.
  const std::pair<std::u16string, std::wstring> refused[] = {
      {u"a\\b.txt", L"В имени файла не может быть знаков \\ / :"},
      {u"c:d.txt", L"В имени файла не может быть знаков \\ / :"},
      {u"日本.txt", L"日本"},
  };
  for (const auto& [name, said] : refused) {
    Boxes::seen.clear();
    form1_.RenameMember(1, name);
    EXPECT_FALSE(form1_.busy());
    ASSERT_EQ(Boxes::seen.size(), 1u) << win::W(name);
    EXPECT_NE(Boxes::seen[0].text.find(said), std::wstring::npos) << Boxes::seen[0].text;
    EXPECT_EQ(ReadAll(archive), renamed);
  }

  std::string cut = before;
  cut.resize(cut.size() - 1);
  const auto damaged = folder_ / L"cut.MAF";
  WriteAll(damaged, cut);
  form1_.OpenArchive(damaged);
  ListView_SetItemState(form1_.list(), 0, LVIS_SELECTED, LVIS_SELECTED);
  Command(win::kRenameCommand);
  EXPECT_EQ(ListView_GetEditControl(form1_.list()), nullptr);
  form1_.RenameMember(0, u"z.txt");
  EXPECT_FALSE(form1_.busy());
  EXPECT_EQ(ReadAll(damaged), cut);
}

// Deleting asks first and rewrites the archive only when the answer is yes.
TEST_F(WindowTest, DeletingAsksAndRewritesTheArchive) {
  const auto archive = Archive(L"d.MAF", {{"C:\\x.txt", "x"}, {"C:\\y.txt", "y"}});
  form1_.OpenArchive(archive);
  ListView_SetItemState(form1_.list(), 0, LVIS_SELECTED, LVIS_SELECTED);
  Boxes::answer = IDNO;
  Command(win::kDeleteCommand);
  ASSERT_EQ(Boxes::seen.size(), 1u);
  EXPECT_EQ(Boxes::seen[0].text, L"Удалить 1 файл из архива d.MAF?\nВернуть их будет нельзя.");
  EXPECT_FALSE(form1_.busy());
  EXPECT_EQ(ReadAll(archive), BuildArchive({{"C:\\x.txt", "x"}, {"C:\\y.txt", "y"}}));

  Boxes::answer = IDYES;
  Command(win::kDeleteCommand);
  ASSERT_TRUE(PumpUntil([&] { return !form1_.busy(); }));
  EXPECT_EQ(ReadAll(archive), BuildArchive({{"C:\\y.txt", "y"}}));
  ASSERT_EQ(ListView_GetItemCount(form1_.list()), 1);
  EXPECT_EQ(CellText(form1_.list(), 0, 0), L"y.txt");
}

// The packer's list keeps rows and paths paired through adding and
// removing; packing appends ".MAF" once, asks before replacing, and the
// archive written becomes the main window's.
TEST_F(WindowTest, ThePackerPacksItsListIntoANewArchive) {
  const auto a = folder_ / L"а.txt";
  const auto b = folder_ / L"b.txt";
  WriteAll(a, "alpha");
  WriteAll(b, "beta");
  form2_->AddFiles({a, b, a});
  ASSERT_EQ(ListView_GetItemCount(form2_->list()), 3);
  EXPECT_EQ(CellText(form2_->list(), 0, 0), L"а.txt");
  EXPECT_EQ(CellText(form2_->list(), 1, 1), L"4 bytes");
  EXPECT_EQ(CellText(form2_->list(), 2, 2), a.wstring());
  ListView_SetItemState(form2_->list(), 0, LVIS_SELECTED, LVIS_SELECTED);
  SendMessageW(form2_->hwnd(), WM_COMMAND, win::TForm2::kBitBtn2, 0);
  EXPECT_EQ(form2_->PathList(), (std::vector<std::filesystem::path>{b, a}));

  // A file that cannot be opened is named in a box; nothing is added.
  form2_->AddFiles({folder_ / L"missing.txt"});
  ASSERT_EQ(Boxes::seen.size(), 1u);
  EXPECT_NE(Boxes::seen[0].text.find(L"missing.txt"), std::wstring::npos);
  EXPECT_EQ(form2_->PathList().size(), 2u);

  WriteAll(folder_ / L"out.MAF", "old");
  form2_->choose_archive = [&] { return std::optional(folder_ / L"out"); };
  Boxes::answer = IDNO;
  SendMessageW(form2_->hwnd(), WM_COMMAND, win::TForm2::kBitBtn4, 0);
  ASSERT_EQ(Boxes::seen.size(), 2u);
  EXPECT_EQ(Boxes::seen[1].text, L"Файл «out.MAF» уже существует.\nЗаменить его?");
  EXPECT_EQ(ReadAll(folder_ / L"out.MAF"), "old");

  Boxes::answer = IDYES;
  SendMessageW(form2_->hwnd(), WM_COMMAND, win::TForm2::kBitBtn4, 0);
  ASSERT_TRUE(PumpUntil([&] { return !form2_->busy(); }));
  EXPECT_EQ(ListView_GetItemCount(form1_.list()), 2);
  EXPECT_EQ(CellText(form1_.list(), 1, 0), L"а.txt");
  EXPECT_EQ(ReadAll(folder_ / L"out.MAF").size(), 4u + 2 * 280 + 4 + 5);

  SendMessageW(form2_->hwnd(), WM_COMMAND, win::TForm2::kBitBtn3, 0);
  EXPECT_EQ(ListView_GetItemCount(form2_->list()), 0);
  EXPECT_TRUE(form2_->PathList().empty());
}

}  // namespace

namespace {

// A click on a column's title, as the list reports it to the window.
void ClickColumn(const win::TForm1& form, int column) {
  NMLISTVIEW click{};
  click.hdr.hwndFrom = form.list();
  click.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(form.list()));
  click.hdr.code = LVN_COLUMNCLICK;
  click.iItem = -1;
  click.iSubItem = column;
  SendMessageW(form.hwnd(), WM_NOTIFY, click.hdr.idFrom, reinterpret_cast<LPARAM>(&click));
}

std::vector<std::wstring> Names(HWND list) {
  std::vector<std::wstring> names;
  for (int row = 0; row < ListView_GetItemCount(list); ++row)
    names.push_back(CellText(list, row, 0));
  return names;
}

// Sorting by a column's title: names as words with numbers as numbers,
// sizes as numbers, the other way round on the next click; the selection
// stands for the members the rows show.
TEST_F(WindowTest, ColumnTitlesSortTheRows) {
  form1_.OpenArchive(Archive(L"s.MAF", {{"C:\\c.txt", "ccc"},
                                        {"C:\\b10.txt", std::string(10, 'x')},
                                        {"C:\\a.txt", std::string(20, 'a')},
                                        {"C:\\b9.txt", ""}}));
  using Rows = std::vector<std::wstring>;
  ClickColumn(form1_, 0);
  EXPECT_EQ(Names(form1_.list()), (Rows{L"a.txt", L"b9.txt", L"b10.txt", L"c.txt"}));
  ClickColumn(form1_, 0);
  EXPECT_EQ(Names(form1_.list()), (Rows{L"c.txt", L"b10.txt", L"b9.txt", L"a.txt"}));
  ClickColumn(form1_, 1);
  EXPECT_EQ(Names(form1_.list()), (Rows{L"b9.txt", L"c.txt", L"b10.txt", L"a.txt"}));
  ListView_SetItemState(form1_.list(), 1, LVIS_SELECTED, LVIS_SELECTED);
  ListView_SetItemState(form1_.list(), 3, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(form1_.SelectedMembers(), (std::vector<std::size_t>{0, 2}));
}

// Opening a member extracts it to the program's own folder and hands it to
// the desktop; a file no application takes is said so.
TEST_F(WindowTest, OpeningAMemberHandsItsCopyToTheDesktop) {
  form1_.OpenArchive(Archive(L"o.MAF", {{"C:\\a.txt", "first"}, {"C:\\b.pdf", "second"}}));
  std::vector<std::filesystem::path> opened;
  bool takes = true;
  form1_.open_file = [&](const std::filesystem::path& file) {
    opened.push_back(file);
    return takes;
  };
  ListView_SetItemState(form1_.list(), 1, LVIS_SELECTED | LVIS_FOCUSED,
                        LVIS_SELECTED | LVIS_FOCUSED);
  Command(win::kOpenMemberCommand);
  ASSERT_TRUE(PumpUntil([&] { return !form1_.busy(); }));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].filename(), L"b.pdf");
  EXPECT_EQ(ReadAll(opened[0]), "second");
  EXPECT_TRUE(Boxes::seen.empty());

  takes = false;
  Command(win::kOpenMemberCommand);
  ASSERT_TRUE(PumpUntil([&] { return !form1_.busy(); }));
  ASSERT_EQ(Boxes::seen.size(), 1u);
  EXPECT_NE(Boxes::seen[0].text.find(L"b (2).pdf"), std::wstring::npos) << Boxes::seen[0].text;
}

// The packer in "add to this archive" mode appends its list to the open
// archive, which the main window then lists again.
TEST_F(WindowTest, ThePackerAddsToTheOpenArchive) {
  const auto archive = Archive(L"add.MAF", {{"C:\\x.txt", "x"}});
  form1_.OpenArchive(archive);
  const auto added = folder_ / L"new.txt";
  WriteAll(added, "new");
  form2_->AppendTo(archive, maf::CodePage(1251));
  wchar_t caption[32] = {};
  GetWindowTextW(form2_->button(3), caption, 32);
  EXPECT_STREQ(caption, L"Добавить");
  form2_->AddFiles({added});
  SendMessageW(form2_->hwnd(), WM_COMMAND, win::TForm2::kBitBtn4, 0);
  ASSERT_TRUE(PumpUntil([&] { return !form2_->busy(); }));
  EXPECT_TRUE(Boxes::seen.empty()) << Boxes::seen.front().text;
  ASSERT_EQ(ListView_GetItemCount(form1_.list()), 2);
  EXPECT_EQ(CellText(form1_.list(), 1, 0), L"new.txt");
  EXPECT_TRUE(form2_->PathList().empty());
  form2_->PackNew();
  GetWindowTextW(form2_->button(3), caption, 32);
  EXPECT_STREQ(caption, L"Запаковать");
}

}  // namespace

namespace {

// A drop of `files` from Explorer, as the window receives it: the same
// HDROP a drag of them out of the main window carries.
void DropFiles(HWND window, const std::vector<std::filesystem::path>& files) {
  IDataObject* data = win::FilesDataObject(files);
  ASSERT_NE(data, nullptr);
  FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  ASSERT_EQ(data->GetData(&format, &medium), S_OK);
  // The window lets the drop go (DragFinish).
  SendMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(medium.hGlobal), 0);
  data->Release();
}

// The names read anew in the code page chosen from the context menu.
TEST_F(WindowTest, TheCodePageMenuReadsTheNamesAgain) {
  form1_.OpenArchive(Archive(L"cp.MAF", {{"C:\\\xCF\xF0\xE8.txt", "x"}}));
  EXPECT_EQ(CellText(form1_.list(), 0, 0), L"При.txt");
  const std::vector<maf::CodePage> offered = app::OfferedCodePages();
  const auto dos = std::find(offered.begin(), offered.end(), maf::CodePage(866));
  ASSERT_NE(dos, offered.end());
  Command(win::kFirstCodePageCommand + static_cast<int>(dos - offered.begin()));
  EXPECT_EQ(CellText(form1_.list(), 0, 0), L"╧Ёш.txt");
  EXPECT_EQ(form1_.archive().code_page(), maf::CodePage(866));
}

// Japanese names, stored in code page 932 (Shift JIS), show and extract
// whole through UTF-16: in a Japanese system's own code page, and in one
// chosen from the menu elsewhere.
TEST_F(WindowTest, JapaneseNamesShowAndExtractWhole) {
  // 日本語.txt and 写真\猫.jpg in Shift JIS.
  const auto archive = Archive(L"jp.MAF", {{"C:\\\x93\xFA\x96\x7B\x8C\xEA.txt", "ja"},
                                           {"C:\\\x8E\xCA\x90\x5E\\\x94\x4C.jpg", "neko"}});
  form1_.OpenArchive(archive);
  if (GetACP() != 932) {
    const std::vector<maf::CodePage> offered = app::OfferedCodePages();
    const auto japanese = std::find(offered.begin(), offered.end(), maf::CodePage(932));
    ASSERT_NE(japanese, offered.end());
    Command(win::kFirstCodePageCommand + static_cast<int>(japanese - offered.begin()));
  }
  EXPECT_EQ(form1_.archive().code_page(), maf::CodePage(932));
  ASSERT_EQ(ListView_GetItemCount(form1_.list()), 2);
  EXPECT_EQ(CellText(form1_.list(), 0, 0), L"日本語.txt");
  EXPECT_EQ(CellText(form1_.list(), 1, 0), L"猫.jpg");

  std::filesystem::create_directory(folder_ / L"out");
  form1_.choose_extract_target = [&] {
    return std::optional(win::ExtractTarget{folder_ / L"out", true});
  };
  Command(win::kExtractCommand);
  ASSERT_TRUE(PumpUntil([&] { return !form1_.busy(); }));
  EXPECT_EQ(ReadAll(folder_ / L"out" / L"jp" / L"日本語.txt"), "ja");
  EXPECT_EQ(ReadAll(folder_ / L"out" / L"jp" / L"写真" / L"猫.jpg"), "neko");
}

// Explorer's "Извлечь сюда" extracts each archive beside itself, nothing
// overwritten; a failure ends the work in a box, leaving the archives
// after it alone.
TEST_F(WindowTest, ExtractHereExtractsEachArchiveBesideItself) {
  using Paths = std::vector<std::filesystem::path>;
  EXPECT_EQ(win::ExtractHereArchives({L"quorvel.exe"}), std::nullopt);
  EXPECT_EQ(win::ExtractHereArchives({L"quorvel.exe", L"a.MAF"}), std::nullopt);
  EXPECT_EQ(win::ExtractHereArchives({L"quorvel.exe", L"--extract-here"}), Paths{});
  EXPECT_EQ(win::ExtractHereArchives({L"quorvel.exe", L"--extract-here", L"a.MAF", L"б.MAF"}),
            (Paths{L"a.MAF", L"б.MAF"}));
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  EXPECT_EQ(win::RunExtractHere(instance, {}), 2);

  const auto a = Archive(L"a.MAF", {{"C:\\d\\x.txt", "a"}});
  const auto b = Archive(L"б.MAF", {{"C:\\x.txt", "b"}, {"C:\\\xCF\xF0\xE8.txt", "p"}});
  EXPECT_EQ(win::RunExtractHere(instance, {a, b}), 0);
  EXPECT_TRUE(Boxes::seen.empty());
  EXPECT_EQ(ReadAll(folder_ / L"x.txt"), "a");
  EXPECT_EQ(ReadAll(folder_ / L"x (2).txt"), "b");
  EXPECT_EQ(ReadAll(folder_ / L"При.txt"), "p");

  const auto broken = folder_ / L"broken.MAF";
  WriteAll(broken, std::string("\x05\0\0\0", 4));
  const auto c = Archive(L"c.MAF", {{"C:\\z.txt", "z"}});
  EXPECT_EQ(win::RunExtractHere(instance, {broken, c}), 1);
  ASSERT_EQ(Boxes::seen.size(), 1u);
  EXPECT_EQ(Boxes::seen[0].style & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
  EXPECT_NE(Boxes::seen[0].text.find(L"broken.MAF"), std::wstring::npos) << Boxes::seen[0].text;
  EXPECT_FALSE(std::filesystem::exists(folder_ / L"z.txt"));
}

// The progress window's "Отмена" stops the work: no partial file stays,
// and the run ends as not done.
TEST_F(WindowTest, ExtractHereStopsOnCancel) {
  const auto big = Archive(L"big.MAF", {{"C:\\big.bin", std::string(32 << 20, 'b')}});
  win::extract_here_started_for_testing = [](HWND progress) {
    ASSERT_NE(progress, nullptr);
    wchar_t caption[64] = {};
    GetWindowTextW(GetDlgItem(progress, IDCANCEL), caption, 64);
    EXPECT_STREQ(caption, L"Отмена");
    SendMessageW(progress, WM_COMMAND, IDCANCEL, 0);
  };
  const int status = win::RunExtractHere(GetModuleHandleW(nullptr), {big});
  win::extract_here_started_for_testing = nullptr;
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(Boxes::seen.empty());
  std::vector<std::filesystem::path> left;
  for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
    left.push_back(entry.path().filename());
  }
  EXPECT_EQ(left, std::vector<std::filesystem::path>{L"big.MAF"});
}

// Files dropped on the packer join its list; an archive dropped on the main
// window opens there.
TEST_F(WindowTest, DroppedFilesAreTaken) {
  const auto a = folder_ / L"a.txt";
  WriteAll(a, "a");
  DropFiles(form2_->hwnd(), {a, a});
  EXPECT_EQ(form2_->PathList(), (std::vector<std::filesystem::path>{a, a}));
  const auto archive = Archive(L"dropped.MAF", {{"C:\\x.txt", "x"}});
  DropFiles(form1_.hwnd(), {archive});
  EXPECT_EQ(form1_.archive().path(), archive);
  EXPECT_EQ(ListView_GetItemCount(form1_.list()), 1);
}

}  // namespace

namespace {

// Moved to a monitor at twice the scale, the window sizes its columns, its
// progress bar and its toolbar buttons anew.
TEST_F(WindowTest, AnotherMonitorsScaleResizesTheWindow) {
  const UINT dpi = GetDpiForWindow(form1_.hwnd());
  const int name_width = ListView_GetColumnWidth(form1_.list(), 0);
  RECT frame{};
  GetWindowRect(form1_.hwnd(), &frame);
  RECT larger{frame.left, frame.top, frame.left + 2 * (frame.right - frame.left),
              frame.top + 2 * (frame.bottom - frame.top)};
  SendMessageW(form1_.hwnd(), WM_DPICHANGED, MAKEWPARAM(2 * dpi, 2 * dpi),
               reinterpret_cast<LPARAM>(&larger));
  EXPECT_EQ(ListView_GetColumnWidth(form1_.list(), 0), 2 * name_width);
  RECT bar{};
  GetWindowRect(form1_.progress_bar(), &bar);
  EXPECT_EQ(bar.right - bar.left, MulDiv(150, 2 * static_cast<int>(dpi), 96));
  const auto size = static_cast<DWORD>(SendMessageW(form1_.tool_bar(), TB_GETBUTTONSIZE, 0, 0));
  EXPECT_EQ(HIWORD(size), MulDiv(42, 2 * static_cast<int>(dpi), 96));
}

}  // namespace

namespace {

// Dragging members out extracts them first and hands the shell their
// copies as files.
TEST_F(WindowTest, DraggingOutCarriesExtractedCopies) {
  form1_.OpenArchive(Archive(L"drag.MAF", {{"C:\\a.txt", "alpha"}, {"C:\\d\\b.txt", "beta"}}));
  std::vector<std::filesystem::path> carried;
  form1_.drag_files = [&](IDataObject* data) { carried = win::DroppedFiles(data); };
  ListView_SetItemState(form1_.list(), 0, LVIS_SELECTED, LVIS_SELECTED);
  ListView_SetItemState(form1_.list(), 1, LVIS_SELECTED, LVIS_SELECTED);
  form1_.DragSelectedMembers();
  ASSERT_EQ(carried.size(), 2u);
  EXPECT_EQ(carried[0].filename(), L"a.txt");
  EXPECT_EQ(ReadAll(carried[0]), "alpha");
  EXPECT_EQ(ReadAll(carried[1]), "beta");
  EXPECT_FALSE(form1_.busy());
}

}  // namespace
