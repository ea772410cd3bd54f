// Drives the main and the packer window offscreen: the real buttons are
// clicked, the real file dialogs and message boxes are answered as they come
// up, then the lists, the status bar, the progress bar and the bytes on disk
// are checked.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QtEndian>
#include <functional>
#include <memory>
#include <vector>

#include "Unit1.h"
#include "Unit2.h"
#include "codepage.h"
#include "error_box.h"
#include "maf_format.h"
#include "reader.h"

using unit1::TForm1;
using unit2::TForm2;

namespace {

// The title every message box of this test program has: its file is
// "Quorvel_UI.Tests".
const QString kBoxTitle = QStringLiteral("Quorvel_ui");

// ---------------------------------------------------------------------------
// Answering modal widgets. A watch polls from timers, so it also runs inside
// the nested event loop of the modal widget it waits for.

struct Watch {
  // While true, a pending poll may still answer; it is cleared once the widget is claimed, and
  // also by cleanup so a leftover timer does nothing.
  bool active = true;
  // Set just before the answer runs. Callers read it once the click that opened the modal widget
  // has returned, to learn whether the widget came up at all.
  bool done = false;
};

// Keeps every watch of the running test alive. Cleanup deactivates them all, so a timer still
// pending from one test can never answer a modal widget of the next.
std::vector<std::shared_ptr<Watch>> watches;

// Each round waits 10 ms and then looks at the active modal widget. On a type match it claims the
// watch and runs the answer; otherwise it schedules itself again until the deadline passes, after
// which it stops and leaves done false.
template <typename W>
void Poll(std::shared_ptr<Watch> watch, std::function<void(W*)> answer, QDeadlineTimer deadline) {
  // The lambda takes the watch, the answer and the deadline by value, so each later round still
  // has them after the caller has returned.
  QTimer::singleShot(10, [=] {
    // A watch cleared by cleanup, or already answered, ends the chain of timers here.
    if (!watch->active) return;
    if (auto* widget = qobject_cast<W*>(QApplication::activeModalWidget())) {
      // The watch is claimed before the answer runs. The answer may open further modal widgets and
      // spin their nested loops, and this watch must not fire a second time meanwhile.
      watch->active = false;
      watch->done = true;
      answer(widget);
    } else if (!deadline.hasExpired()) {
      // The same deadline is handed on, so the whole chain gives up after ten seconds from the
      // first call, not ten seconds from each round.
      Poll<W>(watch, answer, deadline);
    }
  });
}

// Runs `answer` on the next modal widget of type W that comes up.
template <typename W>
std::shared_ptr<Watch> WhenModal(std::function<void(W*)> answer) {
  // The watch is shared between the caller, the list kept for cleanup, and every timer round of
  // the chain.
  auto watch = std::make_shared<Watch>();
  watches.push_back(watch);
  // Must be called before the click that opens the widget, because that click only returns once
  // the modal widget has closed again.
  Poll<W>(watch, std::move(answer), QDeadlineTimer(10000));
  return watch;
}

// Types `path` into the next file dialog and accepts it; `inspect` sees the
// dialog first, `after` runs once it has been accepted.
std::shared_ptr<Watch> AnswerFileDialog(const QString& path,
                                        std::function<void(QFileDialog*)> inspect = {},
                                        std::function<void()> after = {}) {
  // Runs inside the nested event loop of the dialog, while the click that opened it is still
  // waiting.
  return WhenModal<QFileDialog>([=](QFileDialog* dialog) {
    if (inspect) inspect(dialog);
    // The line edit of that object name exists only in Qt's widget-based file dialog, so the
    // lookup needs the non-native dialog.
    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
    // accept is virtual, so the file dialog's own accept runs. It reads the typed text, including
    // a list of several quoted names.
    static_cast<QDialog*>(dialog)->accept();
    // Runs after the choice is made but before the click that opened the dialog returns, so the
    // window acts on a disk changed after the choice; failedOpen and failedAdd remove the chosen
    // file here.
    if (after) after();
  });
}

// Tests still read done afterwards, to tell a dialog that came up and was cancelled from one that
// never came up.
std::shared_ptr<Watch> CancelFileDialog() {
  return WhenModal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
}

// Keeps what a message box showed, so the test can compare it after the box is gone.
struct SeenBox {
  std::shared_ptr<Watch> watch;
  QString title;
  QString text;
  QString informative;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  // True once the box has come up and been read; it stays false if no box appeared within the
  // watch's ten seconds.
  bool seen() const { return watch->done; }
};

// Reads the next message box and closes it.
std::shared_ptr<SeenBox> ReadMessageBox() {
  // Shared with the answer, which fills it in later from inside the box's nested loop.
  auto seen = std::make_shared<SeenBox>();
  seen->watch = WhenModal<QMessageBox>([seen](QMessageBox* box) {
    seen->title = box->windowTitle();
    seen->text = box->text();
    seen->informative = box->informativeText();
    seen->icon = box->icon();
    seen->buttons = box->standardButtons();
    // Boxes with an Ok button are closed through it; any other box is rejected, which also closes
    // it.
    if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
      ok->click();
    } else {
      box->reject();
    }
  });
  return seen;
}

// ---------------------------------------------------------------------------
// Archives on disk.

struct Member {
  QString name;  // decoded from the code page
  // Read little-endian from byte 256 of the 280-byte record.
  qint32 size = 0;
  // Read little-endian from byte 260 of the record; in a well-formed archive it equals the end of
  // the previous member's data.
  qint32 offset = 0;
  QByteArray data;
};

// The members of the archive at `path`; its layout is checked on the way:
// records right after the count, data back to back right after them, and
// nothing after the last member.
std::vector<Member> ReadArchiveFile(const QString& path, bool* well_formed) {
  // Reads the directory as 280-byte records after a 4-byte little-endian count. Members come back
  // only while each offset continues exactly where the last data ended; any other layout returns
  // no members.
  QFile file(path);
  *well_formed = false;
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  // With fewer than 4 bytes there is not even a count.
  if (bytes.size() < 4) return {};
  const auto* raw = reinterpret_cast<const uchar*>(bytes.constData());
  const qint32 count = qFromLittleEndian<qint32>(raw);
  // Computed in 64 bits so a large count cannot overflow. For a count of 3 it gives 4 + 840 = 844,
  // the first byte after the directory.
  qint64 next_data = 4 + qint64{280} * count;
  // A negative count, or a directory running past the end of the file, gives no members.
  if (count < 0 || bytes.size() < next_data) return {};
  std::vector<Member> members;
  for (qint32 i = 0; i < count; ++i) {
    // Byte 0 of the record holds the name's length, and that many bytes of name follow it.
    const uchar* record = raw + 4 + 280 * i;
    Member member;
    // DecodeName turns the name's code-page bytes into UTF-16, so names can be compared with the
    // test's own paths.
    member.name = QString::fromStdU16String(
        maf::DecodeName(std::string_view(reinterpret_cast<const char*>(record) + 1, record[0])));
    member.size = qFromLittleEndian<qint32>(record + 256);
    member.offset = qFromLittleEndian<qint32>(record + 260);
    // The first member must start right after the directory, and each later one right after the
    // previous member's data.
    if (member.offset != next_data || member.offset + member.size > bytes.size()) return {};
    member.data = bytes.mid(member.offset, member.size);
    next_data += member.size;
    members.push_back(member);
  }
  *well_formed = next_data == bytes.size();
  return members;
}

// An unreadable or missing file gives a marker that no expected content here equals, so a missing
// file cannot pass as an empty one.
QByteArray FileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Every file and folder under `root`, hidden ones included, relative to it.
QStringList Listing(const QString& root) {
  // QDir::Hidden and QDir::System make a leftover temporary file show up even when it is hidden.
  QStringList names;
  QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) names << QDir(root).relativeFilePath(it.next());
  // Sorted so that comparisons do not depend on the order in which the directory is iterated.
  names.sort();
  return names;
}

// Each top-level row becomes its column texts joined by '|', for example "a.txt|11 bytes" in the
// main list. Packer rows add the path as a third field.
QStringList Rows(const QTreeWidget* list) {
  QStringList rows;
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    QStringList texts;
    for (int c = 0; c < list->columnCount(); ++c) texts << list->topLevelItem(i)->text(c);
    rows << texts.join(u'|');
  }
  return rows;
}

// PathToUtf16 turns each stored path into text, so it compares with the QString paths the test
// made.
QStringList PathListTexts() {
  QStringList texts;
  for (const auto& path : unit2::PathList)
    texts << QString::fromStdU16String(maf::PathToUtf16(path));
  return texts;
}

// Clicks the title of `column` in `list`.
void ClickColumnTitle(QTreeWidget* list, int column) {
  // The point is the middle of the column's title, in the header viewport's coordinates, so the
  // click lands on that column even when the header has been scrolled.
  QHeaderView* header = list->header();
  const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                  header->height() / 2);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

// Drags `data` over `target` and drops it there, as the window system hands
// a drag from another program: enter, move, drop. Returns whether the target
// took the drag, which must then be a copy.
bool DragAndDrop(QWidget* target, const QMimeData& data,
                 Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction) {
  // All three events use the same point, actions and data, as one drag from outside would.
  const QPoint at = target->rect().center();
  QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &enter);
  QDragMoveEvent move(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &move);
  // Dropped anyway: the drop itself must refuse what the drag was refused.
  QDropEvent drop(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &drop);
  // A drag counts as taken only when the enter, the move and the drop were all accepted.
  const bool taken = enter.isAccepted() && move.isAccepted() && drop.isAccepted();
  // A drop accepted as anything other than a copy is warned about and reported as not taken.
  if (taken && (enter.dropAction() != Qt::CopyAction || drop.dropAction() != Qt::CopyAction)) {
    qWarning("a drop taken as other than a copy");
    return false;
  }
  // What a drop starts runs once the drop is over.
  QCoreApplication::processEvents();
  return taken;
}

// Mime data carrying `items`: a name of the form "http..." is a web address,
// "text:..." plain text, anything else a file in `dir`.
std::unique_ptr<QMimeData> DragData(const QStringList& items, const QDir& dir) {
  // A "text:" item gives its remainder as plain text: "text:a.txt" gives "a.txt". A later text
  // item replaces an earlier one.
  auto data = std::make_unique<QMimeData>();
  QList<QUrl> urls;
  for (const QString& item : items) {
    if (item.startsWith(QStringLiteral("text:"))) {
      // mid(5) skips the five characters of "text:".
      data->setText(item.mid(5));
    } else if (item.startsWith(QStringLiteral("http"))) {
      // Any item starting with "http" becomes a URL as written, not a local file.
      urls << QUrl(item);
    } else {
      urls << QUrl::fromLocalFile(dir.filePath(item));
    }
  }
  // Urls are set only when there are any, so data made of text alone has no url list.
  if (!urls.isEmpty()) data->setUrls(urls);
  return data;
}

// Presses `key` in `window` once it is the active window again (a dialog
// closed just before hands the activation back through the event loop).
bool PressIn(QWidget* window, QWidget* receiver, Qt::Key key,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  // The window is asked to activate first, because a dialog that just closed may not have handed
  // the activation back yet.
  window->activateWindow();
  // Not qWaitForWindowActive: a dialog counts as active with its parent.
  if (!QTest::qWaitFor([&] { return QApplication::activeWindow() == window; })) return false;
  QTest::keyClick(receiver, key, modifiers);
  return true;
}

// The main window's archive name as text. It is empty when no archive is open, as failedOpen
// expects.
QString ArchiveNameText() {
  return QString::fromStdU16String(maf::PathToUtf16(unit1::ArchiveName));
}

}  // namespace

// Each private slot is a test, run between init and cleanup; a slot ending in _data supplies the
// rows for the test of the same name.
class WindowsTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void mainWindowLayout();
  void packerWindowLayout();
  void typicalRun();
  void removeRows_data();
  void removeRows();
  void removeAllThenPackEmpty();
  void sameFileTwice();
  void archiveNames_data();
  void archiveNames();
  void cancelledDialogs_data();
  void cancelledDialogs();
  void failedOpen_data();
  void failedOpen();
  void failedAdd();
  void namedPipeDoesNotBlock();
  void failedPack_data();
  void failedPack();
  void failedExtractKeepsFinishedMembers();
  void usableAfterEachFailure();
  void editCaption_data();
  void editCaption();
  void mainListShowsArchiveAsWritten();
  void newShowingKeepsRows();
  void cancelPack();
  void cancelExtract();
  void sortMainList_data();
  void sortMainList();
  void dropOnPacker_data();
  void dropOnPacker();
  void dropOnMainWindow_data();
  void dropOnMainWindow();
  void severalFilesInAddDialog();
  void mainWindowKeys();
  void packerKeys();
  void startArchive_data();
  void startArchive();
  void messageBoxTitle_data();
  void messageBoxTitle();
  void fullStop_data();
  void fullStop();

 private:
  // Absolute path of `name` inside the test's temporary folder.
  QString Path(const QString& name) const { return dir_->filePath(name); }
  // Returns the full path, or an empty string if the file could not be written in full.
  QString MakeFile(const QString& name, const QByteArray& bytes) const;
  // Returns whether the add dialog came up and was answered.
  bool AddFile(const QString& path);
  // Returns true only if the save dialog was answered and the packer reported the end of its work.
  bool Pack(const QString& name);
  // Returns whether the open dialog came up and was answered.
  bool OpenArchive(const QString& path);
  // Returns true only if the extract dialog was answered and the main window reported the end of
  // its work.
  bool Extract(const QString& destination);
  // What the main window and the packer window hold, for comparing before and after.
  QStringList MainState() const;
  QStringList PackerState() const;

  // A fresh folder for each test; resetting it removes everything written during the test.
  std::unique_ptr<QTemporaryDir> dir_;
  // The main window, made again for each test.
  std::unique_ptr<TForm1> form1_;
  // The packer window, made again for each test and built with the main window.
  std::unique_ptr<TForm2> form2_;
};

// Runs before each test: a fresh temporary folder, both windows, and the main window shown and
// exposed.
void WindowsTest::init() {
  dir_ = std::make_unique<QTemporaryDir>();
  QVERIFY(dir_->isValid());
  form1_ = std::make_unique<TForm1>();
  // Built after the main window, because it is given that window.
  form2_ = std::make_unique<TForm2>(form1_.get());
  form1_->show();
  // Tests that click or type need a window that has been mapped on screen.
  QVERIFY(QTest::qWaitForWindowExposed(form1_.get()));
}

// Runs after each test.
void WindowsTest::cleanup() {
  // Watches are stopped first, so no pending timer can touch the windows about to be destroyed.
  for (const auto& watch : watches) watch->active = false;
  watches.clear();
  // The packer goes before the main window it was built with; the folder goes last, taking the
  // test's files with it.
  form2_.reset();
  form1_.reset();
  dir_.reset();
}

QString WindowsTest::MakeFile(const QString& name, const QByteArray& bytes) const {
  QFile file(Path(name));
  // A failed open or a short write returns empty. The helpers fed this path then fail, and so does
  // the test.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return {};
  return file.fileName();
}

bool WindowsTest::AddFile(const QString& path) {
  // Armed before the click, since the click only returns after the modal dialog has closed.
  auto answered = AnswerFileDialog(path);
  QTest::mouseClick(form2_->BitBtn1, Qt::LeftButton);
  return answered->done;
}

bool WindowsTest::Pack(const QString& name) {
  // The spy exists before the click, so a finish signalled during the click itself is still
  // counted.
  QSignalSpy finished(form2_.get(), &TForm2::PackFinished);
  auto answered = AnswerFileDialog(Path(name));
  QTest::mouseClick(form2_->BitBtn4, Qt::LeftButton);
  // Covers a pack that ended inside the click (count already 1) and one that ends later (waits up
  // to ten seconds).
  return answered->done && (finished.count() == 1 || finished.wait(10000));
}

bool WindowsTest::OpenArchive(const QString& path) {
  auto answered = AnswerFileDialog(path);
  QTest::mouseClick(form1_->ToolButton4, Qt::LeftButton);
  return answered->done;
}

bool WindowsTest::Extract(const QString& destination) {
  QSignalSpy finished(form1_.get(), &TForm1::ExtractFinished);
  auto answered = AnswerFileDialog(destination);
  QTest::mouseClick(form1_->ToolButton6, Qt::LeftButton);
  // The same rule as for Pack: the finish may come during the click or within ten seconds after
  // it.
  return answered->done && (finished.count() == 1 || finished.wait(10000));
}

// Order: archive name, file count, LtvIndex, status text, bar value, bar maximum, then the rows.
// So the first row sits at index 6, which editCaption relies on.
QStringList WindowsTest::MainState() const {
  return QStringList{ArchiveNameText(),
                     QString::number(maf::FileCount),
                     QString::number(form1_->LtvIndex),
                     form1_->StatusText(),
                     QString::number(form1_->ProgressBar1->value()),
                     QString::number(form1_->ProgressBar1->maximum())} +
         Rows(form1_->ListView1);
}

// The row count comes first, so the first row sits at index 1; the stored paths follow the rows.
QStringList WindowsTest::PackerState() const {
  return QStringList{QString::number(unit2::RowCount)} + Rows(form2_->ListView1) + PathListTexts();
}

// Checks the main window's size, font, toolbar, list columns, status bar, progress bar and open
// dialog. It then checks how they move when the window is resized.
void WindowsTest::mainWindowLayout() {
  TForm1& form = *form1_;
  QCOMPARE(form.windowTitle(), QStringLiteral("Quorvel"));
  QCOMPARE(form.size(), QSize(483, 367));
  QCOMPARE(form.font().family(), QStringLiteral("Tahoma"));
  QCOMPARE(form.font().pixelSize(), 11);

  QCOMPARE(form.ToolBar1->geometry(), QRect(0, 0, 483, 42));
  // Separators of 8 pixels: one, add files, open, two, extract, one.
  QCOMPARE(form.ToolButton2->geometry(), QRect(8, 0, 57, 42));
  QCOMPARE(form.ToolButton4->geometry(), QRect(65, 0, 57, 42));
  QCOMPARE(form.ToolButton6->geometry(), QRect(138, 0, 57, 42));
  for (QToolButton* button : {form.ToolButton2, form.ToolButton4, form.ToolButton6}) {
    QVERIFY(!button->icon().isNull());
    QVERIFY(!button->toolTip().isEmpty());
    QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
  }
  QVERIFY(form.ToolButton2->isEnabled());
  QVERIFY(form.ToolButton4->isEnabled());
  QVERIFY(!form.ToolButton6->isEnabled());  // no archive open yet

  QTreeWidgetItem* header = form.ListView1->headerItem();
  QCOMPARE(form.ListView1->columnCount(), 2);
  QCOMPARE(header->text(0), QStringLiteral("Имя файла"));
  QCOMPARE(header->text(1), QStringLiteral("Размер файла"));
  QCOMPARE(form.ListView1->columnWidth(0), 250);
  QCOMPARE(form.ListView1->columnWidth(1), 200);
  QCOMPARE(form.ListView1->selectionMode(), QAbstractItemView::SingleSelection);
  QCOMPARE(form.ListView1->selectionBehavior(), QAbstractItemView::SelectRows);

  // The status bar fills the bottom 19 pixels: 367 - 19 = 348.
  QCOMPARE(form.StatusBar1->geometry(), QRect(0, 348, 483, 19));
  QCOMPARE(form.ProgressBar1->geometry(), QRect(330, 350, 150, 15));
  QCOMPARE(form.ProgressBar1->minimum(), 0);
  QCOMPARE(form.ProgressBar1->maximum(), 100);
  QCOMPARE(form.ProgressBar1->value(), 0);

  QCOMPARE(form.OpenDialog1->nameFilters(), QStringList{QStringLiteral("Архив MAF (*.MAF)")});
  QCOMPARE(form.OpenDialog1->fileMode(), QFileDialog::ExistingFile);
  QVERIFY(form.OpenDialog1->testOption(QFileDialog::DontUseNativeDialog));

  // The list takes up a change of size; the progress bar stays where it was.
  form.resize(700, 500);
  // After resizing to 500, the status bar moves to 500 - 19 = 481. QTRY waits for the layout,
  // which is applied from the event loop.
  QTRY_COMPARE(form.StatusBar1->geometry(), QRect(0, 481, 700, 19));
  QCOMPARE(form.ToolBar1->geometry(), QRect(0, 0, 700, 42));
  // The list fills the space between the toolbar and the status bar: 481 - 42 = 439 pixels high.
  QCOMPARE(form.ListView1->geometry(), QRect(0, 42, 700, 439));
  QCOMPARE(form.ProgressBar1->geometry(), QRect(330, 350, 150, 15));
}

// Checks the packer window's size, panel, buttons, columns, dialogs and tab order, and how it lays
// out after a resize.
void WindowsTest::packerWindowLayout() {
  TForm2& form = *form2_;
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  QCOMPARE(form.windowTitle(), QStringLiteral("Добавление файлов в архив"));
  QCOMPARE(form.size(), QSize(561, 244));
  QCOMPARE(form.font().family(), QStringLiteral("Tahoma"));
  QCOMPARE(form.font().pixelSize(), 11);
  // The panel is 131 wide against the right edge: 561 - 131 = 430.
  QCOMPARE(form.Panel1->geometry(), QRect(430, 0, 131, 244));

  const struct {
    QPushButton* button;
    QString caption;
    QRect geometry;
  } buttons[] = {
      {form.BitBtn1, QStringLiteral("Добавить"), QRect(2, 9, 125, 25)},
      {form.BitBtn2, QStringLiteral("Удалить"), QRect(3, 40, 124, 25)},
      {form.BitBtn3, QStringLiteral("Удалить все"), QRect(3, 71, 124, 25)},
      {form.BitBtn4, QStringLiteral("Запаковать"), QRect(4, 102, 123, 25)},
  };
  // Each button is checked against its caption and geometry inside the panel.
  for (const auto& expected : buttons) {
    QCOMPARE(expected.button->text(), expected.caption);
    QCOMPARE(expected.button->geometry(), expected.geometry);
  }

  QTreeWidgetItem* header = form.ListView1->headerItem();
  QCOMPARE(form.ListView1->columnCount(), 3);
  const QStringList titles{QStringLiteral("Имя файла"), QStringLiteral("Размер файла"),
                           QStringLiteral("Путь")};
  const int widths[] = {180, 100, 130};
  for (int c = 0; c < 3; ++c) {
    QCOMPARE(header->text(c), titles[c]);
    QCOMPARE(form.ListView1->columnWidth(c), widths[c]);
  }
  // Extended selection lets Ctrl and Shift pick several rows, which removeRows uses.
  QCOMPARE(form.ListView1->selectionMode(), QAbstractItemView::ExtendedSelection);
  QCOMPARE(form.ListView1->selectionBehavior(), QAbstractItemView::SelectRows);

  QCOMPARE(form.OpenDialog1->nameFilters(), QStringList{QStringLiteral("All Files (*)")});
  QCOMPARE(form.OpenDialog1->fileMode(), QFileDialog::ExistingFiles);
  QCOMPARE(form.SaveDialog1->nameFilters(), QStringList{QStringLiteral("Архив MAF (*.MAF)")});
  QCOMPARE(form.SaveDialog1->acceptMode(), QFileDialog::AcceptSave);
  // Without this option a dialog could ask about overwriting; archiveNames expects no such
  // question.
  QVERIFY(form.SaveDialog1->testOption(QFileDialog::DontConfirmOverwrite));
  QVERIFY(form.SaveDialog1->testOption(QFileDialog::DontUseNativeDialog));

  // Tab order: the four buttons, then the list.
  form.activateWindow();
  // Focus only moves by Tab inside the active window.
  QVERIFY(QTest::qWaitForWindowActive(&form));
  form.BitBtn1->setFocus();
  QTRY_COMPARE(QApplication::focusWidget(), form.BitBtn1);
  for (QWidget* next :
       {static_cast<QWidget*>(form.BitBtn2), static_cast<QWidget*>(form.BitBtn3),
        static_cast<QWidget*>(form.BitBtn4), static_cast<QWidget*>(form.ListView1)}) {
    // The Tab goes to whichever widget has the focus at that moment, so each step follows the
    // window's real tab chain.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), next);
  }

  // The button panel keeps to the right edge; the list takes up the change.
  form.resize(800, 400);
  // After resizing to 800 the panel starts at 800 - 131 = 669, and the list takes the remaining
  // 669 pixels.
  QTRY_COMPARE(form.Panel1->geometry(), QRect(669, 0, 131, 400));
  QCOMPARE(form.ListView1->mapTo(&form, QPoint(0, 0)), QPoint(0, 0));
  QCOMPARE(form.ListView1->size(), QSize(669, 400));
}

// Packs three files through the modal packer window, checks the archive byte by byte, reopens it,
// then extracts it twice into one destination.
void WindowsTest::typicalRun() {
  // The third array is given its length, 11, so its leading zero byte and the bytes after it stay
  // in.
  const QByteArray bytes[] = {QByteArray("first file\n"), QByteArray(512, 'b'),
                              QByteArray("\0\1\2\3\xff photo", 11)};
  // A Cyrillic name must come through the code-page encoding of the archive and back.
  const QString names[] = {QStringLiteral("a.txt"), QStringLiteral("b.txt"),
                           QStringLiteral("фото.bin")};
  QStringList paths;
  for (int i = 0; i < 3; ++i) paths << MakeFile(names[i], bytes[i]);
  QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("out")));
  const QStringList rows{QStringLiteral("a.txt|11 bytes"), QStringLiteral("b.txt|512 bytes"),
                         QStringLiteral("фото.bin|11 bytes")};

  // The add-files button shows the packer window modally; in it three files
  // are added and packed, then the window is closed.
  bool packed = false;
  // The add-files button shows the packer modally, so the whole packing session runs inside this
  // answer, in the packer's nested event loop.
  auto shown = WhenModal<TForm2>([&](TForm2* form) {
    struct Closer {
      TForm2* form;
      ~Closer() { form->done(QDialog::Rejected); }
    } closer{form};
    // A failing QVERIFY here leaves only the lambda, so packed stays false and the outer check
    // fails.
    for (const QString& path : paths) QVERIFY(AddFile(path));
    QCOMPARE(Rows(form->ListView1),
             QStringList({rows[0] + u'|' + paths[0], rows[1] + u'|' + paths[1],
                          rows[2] + u'|' + paths[2]}));
    QCOMPARE(unit2::RowCount, 3);
    QCOMPARE(PathListTexts(), paths);
    // The typed name has no extension; the archive is written as out/photos.MAF.
    QVERIFY(Pack(QStringLiteral("out/photos")));
    packed = true;
  });
  QTest::mouseClick(form1_->ToolButton2, Qt::LeftButton);
  QVERIFY(shown->done);
  QVERIFY(packed);
  // Ending the modal run hides the packer.
  QVERIFY(form2_->isHidden());

  const QString archive = Path(QStringLiteral("out/photos.MAF"));
  // Right after packing, the main window lists the new archive without it being opened.
  QCOMPARE(Rows(form1_->ListView1), rows);
  QCOMPARE(form1_->LtvIndex, 3);
  QCOMPARE(ArchiveNameText(), archive);
  bool well_formed = false;
  const std::vector<Member> members = ReadArchiveFile(archive, &well_formed);
  QVERIFY(well_formed);
  QCOMPARE(members.size(), std::size_t{3});
  for (int i = 0; i < 3; ++i) {
    QCOMPARE(members[i].name, paths[i]);
    QCOMPARE(members[i].data, bytes[i]);
  }
  // 4 for the count, plus 3 × 280 = 840 for the records, plus 11 + 512 + 11 bytes of data, gives
  // 1378.
  QCOMPARE(QFileInfo(archive).size(), 4 + 3 * 280 + 11 + 512 + 11);

  // Reopened, the list is rebuilt from the archive's directory.
  form1_->ListView1->clear();
  QVERIFY(OpenArchive(archive));
  QCOMPARE(Rows(form1_->ListView1), rows);
  QCOMPARE(maf::FileCount, 3);

  // Each extraction goes into a new folder named after the archive, and
  // names each member in the status bar as the bar steps to it.
  QStringList statuses;
  // Collects the status text each time the bar rises above zero. The connection uses the main
  // window as its context, so it goes away with the window.
  connect(form1_->ProgressBar1, &QProgressBar::valueChanged, form1_.get(), [&](int value) {
    if (value > 0) statuses << form1_->StatusText();
  });
  QString start_folder;
  const QString destination = Path(QStringLiteral("dest"));
  QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("dest")));
  // The second pass into the same destination must get a new folder with "(2)" rather than reuse
  // the first.
  for (const QString& folder : {QStringLiteral("photos"), QStringLiteral("photos (2)")}) {
    statuses.clear();
    QSignalSpy finished(form1_.get(), &TForm1::ExtractFinished);
    // The dialog's starting folder is read before the path is typed; it is expected to be the
    // folder holding the archive.
    auto answered = AnswerFileDialog(
        destination, [&](QFileDialog* dialog) { start_folder = dialog->directory().path(); });
    QTest::mouseClick(form1_->ToolButton6, Qt::LeftButton);
    QVERIFY(answered->done);
    QVERIFY(finished.count() == 1 || finished.wait(10000));

    QCOMPARE(start_folder, Path(QStringLiteral("out")));
    QCOMPARE(statuses, QStringList({QStringLiteral("Извлекается файл - a.txt"),
                                    QStringLiteral("Извлекается файл - b.txt"),
                                    QStringLiteral("Извлекается файл - фото.bin")}));
    QCOMPARE(form1_->StatusText(), QStringLiteral("Готово"));
    // The bar's maximum is the member count, 3, and it ends full.
    QCOMPARE(form1_->ProgressBar1->maximum(), 3);
    QCOMPARE(form1_->ProgressBar1->value(), 3);
    const QString out = destination + u'/' + folder;
    QCOMPARE(Listing(out), QStringList({names[0], names[1], names[2]}));
    for (int i = 0; i < 3; ++i) QCOMPARE(FileBytes(out + u'/' + names[i]), bytes[i]);
  }
}

// Rows name which rows get selected and which remain after the remove button is pressed.
void WindowsTest::removeRows_data() {
  QTest::addColumn<QList<int>>("selected");
  QTest::addColumn<QList<int>>("kept");
  QTest::newRow("three of five") << QList<int>{0, 2, 4} << QList<int>{1, 3};
  QTest::newRow("nothing selected") << QList<int>{} << QList<int>{0, 1, 2, 3, 4};
}

void WindowsTest::removeRows() {
  QFETCH(QList<int>, selected);
  QFETCH(QList<int>, kept);
  form2_->show();
  QStringList paths;
  QStringList rows;
  for (int i = 0; i < 5; ++i) {
    // Sizes of 10, 20 and up to 50 bytes make every row's text distinct.
    const int size = 10 * (i + 1);
    paths << MakeFile(QStringLiteral("f%1.txt").arg(i), QByteArray(size, 'x'));
    rows << QStringLiteral("f%1.txt|%2 bytes|%3").arg(i).arg(size).arg(paths.back());
    QVERIFY(AddFile(paths.back()));
  }
  for (int i = 0; i < selected.size(); ++i) {
    QTreeWidgetItem* item = form2_->ListView1->topLevelItem(selected[i]);
    // The first click replaces the selection, and later ones add to it with Ctrl. With no indexes
    // nothing is clicked, and nothing is selected.
    QTest::mouseClick(form2_->ListView1->viewport(), Qt::LeftButton,
                      i == 0 ? Qt::NoModifier : Qt::ControlModifier,
                      form2_->ListView1->visualItemRect(item).center());
  }
  QCOMPARE(form2_->ListView1->selectedItems().size(), selected.size());

  // The remove button takes out the selected rows and their paths; with nothing selected every row
  // stays.
  QTest::mouseClick(form2_->BitBtn2, Qt::LeftButton);
  QStringList kept_rows;
  QStringList kept_paths;
  for (const int i : kept) {
    kept_rows << rows[i];
    kept_paths << paths[i];
  }
  QCOMPARE(Rows(form2_->ListView1), kept_rows);
  QCOMPARE(PathListTexts(), kept_paths);
  QCOMPARE(unit2::RowCount, kept.size());

  // The next file gets its own size and path on its own row.
  const QString added = MakeFile(QStringLiteral("new.txt"), QByteArray(77, 'n'));
  QVERIFY(AddFile(added));
  // The << here appends to kept_rows itself and returns it for the comparison.
  QCOMPARE(Rows(form2_->ListView1), kept_rows << QStringLiteral("new.txt|77 bytes|") + added);
  QCOMPARE(PathListTexts(), kept_paths << added);
  QCOMPARE(unit2::RowCount, kept.size() + 1);
}

// Packs three files, then empties the list and packs again, then extracts the empty archive.
void WindowsTest::removeAllThenPackEmpty() {
  form2_->show();
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
    QVERIFY(AddFile(MakeFile(QString::fromLatin1(name), "abc")));
  }
  // A non-empty archive comes first, so the empty one has to replace a filled main list.
  QVERIFY(Pack(QStringLiteral("full")));
  QCOMPARE(form1_->ListView1->topLevelItemCount(), 3);

  QTest::mouseClick(form2_->BitBtn3, Qt::LeftButton);
  QCOMPARE(form2_->ListView1->topLevelItemCount(), 0);
  QCOMPARE(unit2::RowCount, 0);
  QVERIFY(unit2::PathList.empty());

  QVERIFY(Pack(QStringLiteral("empty")));
  const QString archive = Path(QStringLiteral("empty.MAF"));
  // An empty archive is only its count: four zero bytes.
  QCOMPARE(FileBytes(archive), QByteArray(4, '\0'));
  QCOMPARE(form1_->ListView1->topLevelItemCount(), 0);
  QCOMPARE(form1_->LtvIndex, 0);
  QCOMPARE(ArchiveNameText(), archive);

  // Extracting nothing ends at once on "Готово" with a full bar.
  QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("dest")));
  QVERIFY(Extract(Path(QStringLiteral("dest"))));
  QCOMPARE(form1_->StatusText(), QStringLiteral("Готово"));
  QCOMPARE(form1_->ProgressBar1->value(), form1_->ProgressBar1->maximum());
  // The destination folder named after the archive is created even when there is nothing to put in
  // it.
  QCOMPARE(Listing(Path(QStringLiteral("dest"))), QStringList{QStringLiteral("empty")});
}

// The same file added twice gives two rows, two members with identical data, and two extracted
// files.
void WindowsTest::sameFileTwice() {
  form2_->show();
  const QByteArray bytes("twice");
  const QString path = MakeFile(QStringLiteral("a.txt"), bytes);
  QVERIFY(AddFile(path));
  QVERIFY(AddFile(path));
  const QString row = QStringLiteral("a.txt|5 bytes|") + path;
  QCOMPARE(Rows(form2_->ListView1), QStringList({row, row}));
  QCOMPARE(PathListTexts(), QStringList({path, path}));

  QVERIFY(Pack(QStringLiteral("twice")));
  bool well_formed = false;
  const std::vector<Member> members =
      ReadArchiveFile(Path(QStringLiteral("twice.MAF")), &well_formed);
  QVERIFY(well_formed);
  QCOMPARE(members.size(), std::size_t{2});
  for (const Member& member : members) {
    QCOMPARE(member.name, path);
    QCOMPARE(member.data, bytes);
  }

  // Extracted, the second copy gets a numbered name instead of replacing the first.
  form2_->hide();
  QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("dest")));
  QVERIFY(Extract(Path(QStringLiteral("dest"))));
  const QString out = Path(QStringLiteral("dest/twice"));
  // Sorted listing: "a (2).txt" comes before "a.txt" because a space sorts before a stop.
  QCOMPARE(Listing(out), QStringList({QStringLiteral("a (2).txt"), QStringLiteral("a.txt")}));
  QCOMPARE(FileBytes(out + QStringLiteral("/a.txt")), bytes);
  QCOMPARE(FileBytes(out + QStringLiteral("/a (2).txt")), bytes);
}

// Traced from the rows: the ".MAF" suffix is appended even to a name that already ends in it
// (x.MAF becomes x.MAF.MAF), and a bare "y" rewrites the existing y.MAF.
void WindowsTest::archiveNames_data() {
  QTest::addColumn<QString>("existing");  // a file there before, or empty
  QTest::addColumn<QString>("chosen");
  QTest::addColumn<QString>("written");
  QTest::newRow("new name") << QString() << "photos"
                            << "photos.MAF";
  QTest::newRow("existing x.MAF chosen") << "x.MAF"
                                         << "x.MAF"
                                         << "x.MAF.MAF";
  QTest::newRow("existing archive replaced") << "y.MAF"
                                             << "y"
                                             << "y.MAF";
}

void WindowsTest::archiveNames() {
  QFETCH(QString, existing);
  QFETCH(QString, chosen);
  QFETCH(QString, written);
  const QByteArray old_bytes("not an archive");
  // The old file is written only in rows that have one.
  if (!existing.isEmpty()) QVERIFY(!MakeFile(existing, old_bytes).isEmpty());
  form2_->show();
  const QString source = MakeFile(QStringLiteral("a.txt"), "abc");
  QVERIFY(AddFile(source));

  // Armed before packing, so any question about overwriting would be caught; none may come.
  auto box = ReadMessageBox();
  QVERIFY(Pack(chosen));
  QVERIFY(!box->seen());  // no question about overwriting
  bool well_formed = false;
  const std::vector<Member> members = ReadArchiveFile(Path(written), &well_formed);
  QVERIFY(well_formed);
  QCOMPARE(members.size(), std::size_t{1});
  QCOMPARE(members[0].name, source);
  QCOMPARE(ArchiveNameText(), Path(written));
  // A file the pack did not target keeps its old bytes; in the second row x.MAF stays as it was.
  if (!existing.isEmpty() && existing != written) QCOMPARE(FileBytes(Path(existing)), old_bytes);
}

void WindowsTest::cancelledDialogs_data() {
  QTest::addColumn<QString>("command");
  QTest::newRow("open") << "open";
  QTest::newRow("add") << "add";
  QTest::newRow("pack") << "pack";
  QTest::newRow("extract") << "extract";
}

// One archive is packed first, then each command's dialog is cancelled. Afterwards nothing on
// screen or on disk may differ from the snapshot taken before.
void WindowsTest::cancelledDialogs() {
  QFETCH(QString, command);
  form2_->show();
  QVERIFY(AddFile(MakeFile(QStringLiteral("a.txt"), "abc")));
  QVERIFY(Pack(QStringLiteral("first")));
  const QStringList main_before = MainState();
  const QStringList packer_before = PackerState();
  const QStringList files_before = Listing(dir_->path());

  // Maps each row's command name to the button that opens its dialog.
  const QHash<QString, QAbstractButton*> buttons{{QStringLiteral("open"), form1_->ToolButton4},
                                                 {QStringLiteral("add"), form2_->BitBtn1},
                                                 {QStringLiteral("pack"), form2_->BitBtn4},
                                                 {QStringLiteral("extract"), form1_->ToolButton6}};
  auto cancelled = CancelFileDialog();
  QTest::mouseClick(buttons[command], Qt::LeftButton);
  QVERIFY(cancelled->done);

  // Neither window may stay busy after a dialog was cancelled.
  QVERIFY(!form1_->Busy());
  QVERIFY(!form2_->Busy());
  QCOMPARE(MainState(), main_before);
  QCOMPARE(PackerState(), packer_before);
  QCOMPARE(Listing(dir_->path()), files_before);
}

void WindowsTest::failedOpen_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<bool>("vanishes");    // removed once chosen in the dialog
  QTest::addColumn<QString>("message");  // %1: the archive's path
  // A count of 3 with only 300 bytes, where the directory alone needs 4 + 3 × 280 = 844.
  QByteArray truncated(300, '\0');
  truncated[0] = 3;
  // The missing file exists while the dialog, which takes existing files only, is answered. It is
  // removed by the after step, before the window opens it.
  QTest::newRow("missing") << QByteArray("MAF") << true
                           << "Cannot open file \"%1\". No such file or directory.";
  QTest::newRow("truncated directory")
      << truncated << false
      << "Archive \"%1\" is damaged: its directory of 3 members needs 844 bytes, but the file "
         "has 300.";
  QTest::newRow("shorter than a count")
      << QByteArray("ab") << false << "Archive \"%1\" is damaged: it is shorter than 4 bytes.";
}

void WindowsTest::failedOpen() {
  QFETCH(QByteArray, bytes);
  QFETCH(bool, vanishes);
  QFETCH(QString, message);
  // An archive is open and listed before the failing open.
  form2_->show();
  QVERIFY(AddFile(MakeFile(QStringLiteral("a.txt"), "abc")));
  QVERIFY(Pack(QStringLiteral("good")));
  form2_->hide();
  QCOMPARE(form1_->ListView1->topLevelItemCount(), 1);
  // Kept to show that a refused extract click changes no status.
  const QString status_before = form1_->StatusText();

  const QString archive = MakeFile(QStringLiteral("bad.MAF"), bytes);
  auto box = ReadMessageBox();
  // The removal runs after the dialog has accepted the file and before the window reads it.
  auto answered = AnswerFileDialog(archive, {}, [&] {
    if (vanishes) QFile::remove(archive);
  });
  QTest::mouseClick(form1_->ToolButton4, Qt::LeftButton);
  QVERIFY(answered->done);
  // QTRY because the box may come up from the event loop after the click has returned.
  QTRY_VERIFY(box->seen());
  QCOMPARE(box->title, kBoxTitle);
  QCOMPARE(box->text, message.arg(archive));
  QCOMPARE(box->informative, QString());
  QCOMPARE(box->icon, QMessageBox::Critical);
  QCOMPARE(box->buttons, QMessageBox::StandardButtons(QMessageBox::Ok));

  // No archive is open: the list is empty and extract does nothing.
  QCOMPARE(form1_->ListView1->topLevelItemCount(), 0);
  QCOMPARE(ArchiveNameText(), QString());
  QCOMPARE(maf::FileCount, 0);
  // With no archive open the extract button is disabled. The click below therefore brings up no
  // dialog, and its watch stays unanswered.
  QVERIFY(!form1_->ToolButton6->isEnabled());
  auto dialog = CancelFileDialog();
  QTest::mouseClick(form1_->ToolButton6, Qt::LeftButton);
  QVERIFY(!dialog->done);
  QCOMPARE(form1_->StatusText(), status_before);
}

void WindowsTest::failedAdd() {
  form2_->show();
  const QString path = MakeFile(QStringLiteral("a.txt"), "abc");
  auto box = ReadMessageBox();
  // The file is removed after being chosen, so opening it fails with "no such file".
  auto answered = AnswerFileDialog(path, {}, [&] { QFile::remove(path); });
  QTest::mouseClick(form2_->BitBtn1, Qt::LeftButton);
  QVERIFY(answered->done);
  QTRY_VERIFY(box->seen());
  QCOMPARE(box->title, kBoxTitle);
  QCOMPARE(box->text,
           QStringLiteral("Cannot open file \"%1\". No such file or directory.").arg(path));
  QCOMPARE(box->icon, QMessageBox::Critical);
  // A failed add leaves no row, no stored path and a zero count.
  QCOMPARE(form2_->ListView1->topLevelItemCount(), 0);
  QCOMPARE(unit2::RowCount, 0);
  QVERIFY(unit2::PathList.empty());
}

// A named pipe with nobody writing to it neither hangs the packer's add nor
// the main window's open: it is measured as empty, and read as a damaged
// archive.
void WindowsTest::namedPipeDoesNotBlock() {
  // A pipe with no writer: opening it for reading in a blocking way would wait for one.
  const QString fifo = Path(QStringLiteral("pipe.MAF"));
  // mkfifo returns 0 on success; the mode 0600 lets only the owner read and write.
  QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  form2_->show();
  QVERIFY(AddFile(fifo));
  QCOMPARE(Rows(form2_->ListView1),
           QStringList{QStringLiteral("pipe.MAF|0 bytes|") + QDir::toNativeSeparators(fifo)});
  form2_->hide();

  // Opening the pipe as an archive reads fewer than 4 bytes, so it is reported as damaged.
  auto box = ReadMessageBox();
  QVERIFY(OpenArchive(fifo));
  QTRY_VERIFY(box->seen());
  QCOMPARE(box->text,
           QStringLiteral("Archive \"%1\" is damaged: it is shorter than 4 bytes.").arg(fifo));
  QCOMPARE(form1_->ListView1->topLevelItemCount(), 0);
}

// One row removes a source after it was added; the other packs into a folder that does not exist.
void WindowsTest::failedPack_data() {
  QTest::addColumn<QString>("chosen");
  QTest::addColumn<bool>("source_gone");
  QTest::addColumn<QString>("message");      // %1: the directory of the test
  QTest::addColumn<QString>("informative");  // %1: the directory of the test
  QTest::newRow("source gone") << "second" << true << "The specified file was not found."
                               << "%1/b.txt";
  QTest::newRow("folder missing")
      << "missing/second" << false
      << "Cannot create file \"%1/missing/second.MAF\". No such file or directory."
      << "";
}

void WindowsTest::failedPack() {
  QFETCH(QString, chosen);
  QFETCH(bool, source_gone);
  QFETCH(QString, message);
  QFETCH(QString, informative);
  form2_->show();
  QVERIFY(AddFile(MakeFile(QStringLiteral("a.txt"), "abc")));
  QVERIFY(AddFile(MakeFile(QStringLiteral("b.txt"), "defg")));
  QVERIFY(Pack(QStringLiteral("first")));
  const QStringList main_before = MainState();
  const QStringList packer_before = PackerState();
  // b.txt goes away after its row was added, so only the pack finds it missing.
  if (source_gone) QVERIFY(QFile::remove(Path(QStringLiteral("b.txt"))));
  // Taken after the removal, so it holds exactly the files a failed pack must leave untouched.
  const QStringList files_before = Listing(dir_->path());

  auto box = ReadMessageBox();
  QVERIFY(Pack(chosen));
  QVERIFY(box->seen());
  QCOMPARE(box->title, kBoxTitle);
  // replace rather than arg, because the informative text of the second row has no placeholder and
  // arg would warn about it.
  QCOMPARE(box->text, message.replace(QStringLiteral("%1"), dir_->path()));
  QCOMPARE(box->informative, informative.replace(QStringLiteral("%1"), dir_->path()));
  QCOMPARE(box->icon, QMessageBox::Critical);

  QCOMPARE(MainState(), main_before);
  QCOMPARE(PackerState(), packer_before);
  // The packer may still use its pack button after the failure.
  QCOMPARE(Listing(dir_->path()), files_before);  // no archive, no temporary file
  QVERIFY(form2_->BitBtn4->isEnabled());
}

// Builds the archive byte by byte. The first member can be extracted; the second fails. Everything
// written up to the failure is kept.
void WindowsTest::failedExtractKeepsFinishedMembers() {
  // Two members stored under Windows paths; the second one's data runs past
  // the end of the file.
  QByteArray bytes(4, '\0');
  bytes[0] = 2;
  // 4 + 2 × 280 = 564: the first byte after the directory.
  const qint32 data_start = 4 + 2 * 280;
  // Given as name, size and offset, as the rows show: the first member is 5 bytes at 564, the
  // second 100 bytes at 569.
  const maf::TFileNfo records[] = {{"C:\\data\\one.txt", 5, data_start},
                                   {"C:\\data\\two.txt", 100, data_start + 5}};
  for (const maf::TFileNfo& record : records) {
    const maf::RecordBytes encoded = maf::EncodeRecord(record);
    bytes.append(reinterpret_cast<const char*>(encoded.data()), encoded.size());
  }
  // 15 bytes of data: 5 for the first member and 10 of the second's 100. The file ends at 564 + 15
  // = 579.
  bytes.append(
      "11111"
      "2222222222");
  const QString archive = MakeFile(QStringLiteral("damaged.MAF"), bytes);

  QVERIFY(OpenArchive(archive));
  QCOMPARE(Rows(form1_->ListView1),
           QStringList({QStringLiteral("one.txt|5 bytes"), QStringLiteral("two.txt|100 bytes")}));

  QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("dest")));
  auto box = ReadMessageBox();
  QVERIFY(Extract(Path(QStringLiteral("dest"))));
  QVERIFY(box->seen());
  QCOMPARE(box->title, kBoxTitle);
  // Traced: the second member spans 569 to 569 + 100 - 1 = 668, past the 579 bytes of the file.
  QCOMPARE(box->text, QStringLiteral("Archive \"%1\" is damaged: the data of member 2 "
                                     "\"C:\\\\data\\\\two.txt\" (bytes 569 to 668) lies beyond "
                                     "the end of the file, which has 579 bytes.")
                          .arg(archive));
  // The first member stays; the second leaves nothing behind.
  QCOMPARE(Listing(Path(QStringLiteral("dest"))),
           QStringList({QStringLiteral("damaged"), QStringLiteral("damaged/one.txt")}));
  QCOMPARE(FileBytes(Path(QStringLiteral("dest/damaged/one.txt"))), QByteArray("11111"));
  // The status and bar stay at the member that failed: 1 of 2 done.
  QCOMPARE(form1_->StatusText(), QStringLiteral("Извлекается файл - two.txt"));
  QCOMPARE(form1_->ProgressBar1->value(), 1);
  QCOMPARE(form1_->ProgressBar1->maximum(), 2);
  // The open button is enabled again after the failure.
  QVERIFY(form1_->ToolButton4->isEnabled());
}

// After each kind of failure (a damaged archive opened, a pack that fails,
// an extraction that fails) exactly one box is shown, and the next command
// works as if nothing had happened.
void WindowsTest::usableAfterEachFailure() {
  // Counts the boxes seen over the whole test; each command must bring exactly one.
  int boxes = 0;
  // True only when the command ran to its end and a box came up during it.
  const auto expect_one_box = [&](const std::function<bool()>& command) {
    auto box = ReadMessageBox();
    const bool ran = command();
    if (box->seen()) ++boxes;
    return ran && box->seen();
  };

  // A damaged archive: a count of 3 with no directory behind it.
  QVERIFY(expect_one_box(
      [&] { return OpenArchive(MakeFile(QStringLiteral("cut.MAF"), QByteArray("\3\0\0\0", 4))); }));
  form2_->show();
  QVERIFY(AddFile(MakeFile(QStringLiteral("a.txt"), "abc")));
  QVERIFY(Pack(QStringLiteral("good")));
  QCOMPARE(Rows(form1_->ListView1), QStringList{QStringLiteral("a.txt|3 bytes")});

  // A pack whose source has gone.
  QVERIFY(AddFile(MakeFile(QStringLiteral("b.txt"), "defg")));
  QVERIFY(QFile::remove(Path(QStringLiteral("b.txt"))));
  QVERIFY(expect_one_box([&] { return Pack(QStringLiteral("bad")); }));
  QVERIFY(!QFile::exists(Path(QStringLiteral("bad.MAF"))));
  // The remove-all button drops the row of the gone file, so the next pack can succeed.
  QTest::mouseClick(form2_->BitBtn3, Qt::LeftButton);
  QVERIFY(AddFile(MakeFile(QStringLiteral("c.txt"), "hello")));
  QVERIFY(Pack(QStringLiteral("second")));
  QCOMPARE(Rows(form1_->ListView1), QStringList{QStringLiteral("c.txt|5 bytes")});
  form2_->hide();

  // An extraction of a member whose data runs past the end of the archive.
  QByteArray damaged(4, '\0');
  damaged[0] = 1;
  // One record saying 100 bytes at 4 + 280 = 284, followed by only the 5 bytes of "short".
  const maf::RecordBytes record = maf::EncodeRecord({"C:\\long.txt", 100, 4 + 280});
  damaged.append(reinterpret_cast<const char*>(record.data()), record.size());
  damaged.append("short");
  QVERIFY(OpenArchive(MakeFile(QStringLiteral("short.MAF"), damaged)));
  QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("dest")));
  QVERIFY(expect_one_box([&] { return Extract(Path(QStringLiteral("dest"))); }));

  // After the failed extract, another archive opens and extracts normally.
  QVERIFY(OpenArchive(Path(QStringLiteral("second.MAF"))));
  QVERIFY(Extract(Path(QStringLiteral("dest"))));
  QCOMPARE(FileBytes(Path(QStringLiteral("dest/second/c.txt"))), QByteArray("hello"));
  QCOMPARE(form1_->StatusText(), QStringLiteral("Готово"));
  // Three failures, three boxes, and none besides.
  QCOMPARE(boxes, 3);
}

// Only the name column is editable, in both lists.
void WindowsTest::editCaption_data() {
  QTest::addColumn<bool>("packer");
  QTest::addColumn<int>("column");
  QTest::addColumn<bool>("editable");
  QTest::newRow("main caption") << false << 0 << true;
  QTest::newRow("main size") << false << 1 << false;
  QTest::newRow("packer caption") << true << 0 << true;
  QTest::newRow("packer size") << true << 1 << false;
  QTest::newRow("packer path") << true << 2 << false;
}

void WindowsTest::editCaption() {
  QFETCH(bool, packer);
  QFETCH(int, column);
  QFETCH(bool, editable);
  form2_->show();
  QVERIFY(AddFile(MakeFile(QStringLiteral("a.txt"), "abc")));
  QVERIFY(Pack(QStringLiteral("one")));
  const QStringList main_before = MainState();
  const QStringList packer_before = PackerState();

  QTreeWidget* list = packer ? form2_->ListView1 : form1_->ListView1;
  // The current column decides which cell F2 starts to edit.
  list->setCurrentItem(list->topLevelItem(0), column);
  QTest::keyClick(list, Qt::Key_F2);
  // The line edit of an open editor lives inside the viewport; there is none when the column is
  // not editable.
  auto* editor = list->viewport()->findChild<QLineEdit*>();
  QCOMPARE(editor != nullptr, editable);
  if (editor != nullptr) {
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("renamed"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits from the event loop.
    QTRY_COMPARE(list->topLevelItem(0)->text(0), QStringLiteral("renamed"));
  }

  // Only the caption changes; nothing else of the row or the window does.
  QStringList main_expected = main_before;
  QStringList packer_expected = packer_before;
  if (editable) {
    QStringList& state = packer ? packer_expected : main_expected;
    // Row 0 sits at index 1 of the packer state and at index 6 of the main state.
    const int row_at = packer ? 1 : 6;
    state[row_at].replace(QStringLiteral("a.txt|"), QStringLiteral("renamed|"));
  }
  QCOMPARE(MainState(), main_expected);
  QCOMPARE(PackerState(), packer_expected);
}

// The size column of a packer row is measured when the row is added. The archive gets the size at
// packing time: 10 + 5 = 15 bytes.
void WindowsTest::mainListShowsArchiveAsWritten() {
  // The packer row keeps its own caption and the size measured when it was
  // added; the main list shows what the archive holds.
  form2_->show();
  const QString path = MakeFile(QStringLiteral("a.txt"), QByteArray(10, 'a'));
  QVERIFY(AddFile(path));
  QTreeWidgetItem* row = form2_->ListView1->topLevelItem(0);
  // Renaming the row changes only its caption; the archive still names the file by its path.
  row->setText(0, QStringLiteral("renamed"));
  {
    QFile file(path);
    QVERIFY(file.open(QIODevice::Append));
    QCOMPARE(file.write("bbbbb"), 5);
  }
  QVERIFY(Pack(QStringLiteral("p")));
  QCOMPARE(Rows(form2_->ListView1), QStringList{QStringLiteral("renamed|10 bytes|") + path});
  QCOMPARE(Rows(form1_->ListView1), QStringList{QStringLiteral("a.txt|15 bytes")});
  bool well_formed = false;
  const std::vector<Member> members = ReadArchiveFile(Path(QStringLiteral("p.MAF")), &well_formed);
  QVERIFY(well_formed);
  QCOMPARE(members.size(), std::size_t{1});
  QCOMPARE(members[0].size, 15);
}

void WindowsTest::newShowingKeepsRows() {
  form2_->show();
  const QStringList paths{MakeFile(QStringLiteral("a.txt"), "a"),
                          MakeFile(QStringLiteral("b.txt"), "bb")};
  for (const QString& path : paths) QVERIFY(AddFile(path));
  // Closing hides the packer, but its rows and paths stay in place.
  form2_->close();
  QVERIFY(form2_->isHidden());

  // Shown again through the add-files button, it still has both rows with
  // their paths, and packs both.
  bool packed = false;
  auto shown = WhenModal<TForm2>([&](TForm2* form) {
    struct Closer {
      TForm2* form;
      ~Closer() { form->done(QDialog::Rejected); }
    } closer{form};
    QCOMPARE(Rows(form->ListView1), QStringList({QStringLiteral("a.txt|1 bytes|") + paths[0],
                                                 QStringLiteral("b.txt|2 bytes|") + paths[1]}));
    QCOMPARE(PathListTexts(), paths);
    QVERIFY(Pack(QStringLiteral("again")));
    packed = true;
  });
  QTest::mouseClick(form1_->ToolButton2, Qt::LeftButton);
  QVERIFY(shown->done);
  QVERIFY(packed);
  bool well_formed = false;
  const std::vector<Member> members =
      ReadArchiveFile(Path(QStringLiteral("again.MAF")), &well_formed);
  QVERIFY(well_formed);
  QCOMPARE(members.size(), std::size_t{2});
  QCOMPARE(members[1].name, paths[1]);
  QCOMPARE(members[1].data, QByteArray("bb"));
}

void WindowsTest::cancelPack() {
  form2_->show();
  // The first source is an ordinary file here; it is grown below.
  const QString fifo = MakeFile(QStringLiteral("a.txt"), "abc");
  QVERIFY(AddFile(fifo));
  QVERIFY(AddFile(MakeFile(QStringLiteral("b.txt"), "defg")));
  QVERIFY(Pack(QStringLiteral("first")));
  const QStringList main_before = MainState();
  // The first source becomes large enough for the packer to be busy with it
  // when the test cancels.
  QVERIFY(QFile::resize(fifo, qint64{1} << 30));
  const QStringList files_before = Listing(dir_->path());

  auto box = ReadMessageBox();
  QSignalSpy finished(form2_.get(), &TForm2::PackFinished);
  auto answered = AnswerFileDialog(Path(QStringLiteral("second")));
  QTest::mouseClick(form2_->BitBtn4, Qt::LeftButton);
  QVERIFY(answered->done);
  // Right after the click the packer is busy, so the pack runs past the click, and every button is
  // disabled meanwhile.
  QVERIFY(form2_->Busy());
  for (QPushButton* button : {form2_->BitBtn1, form2_->BitBtn2, form2_->BitBtn3, form2_->BitBtn4}) {
    QVERIFY(!button->isEnabled());
  }
  QProgressDialog* progress = nullptr;
  // The progress dialog comes up later from the event loop; the condition keeps the pointer it
  // found.
  QTRY_VERIFY((progress = form2_->findChild<QProgressDialog*>()) != nullptr &&
              progress->isVisible());
  auto* cancel = progress->findChild<QPushButton*>();
  QVERIFY(cancel != nullptr);
  QCOMPARE(cancel->text(), QStringLiteral("Отмена"));
  QTest::mouseClick(cancel, Qt::LeftButton);

  // Twenty seconds, to allow for a cancel that lands in the middle of the large file.
  QVERIFY(finished.count() == 1 || finished.wait(20000));

  // A cancelled pack shows no box and leaves neither an archive nor a temporary file.
  QVERIFY(!box->seen());
  QCOMPARE(Listing(dir_->path()), files_before);  // no archive, no temporary file
  QCOMPARE(MainState(), main_before);
  // The progress dialog is destroyed, not only hidden.
  QVERIFY(form2_->findChild<QProgressDialog*>() == nullptr);
  QVERIFY(form2_->BitBtn4->isEnabled());
}

void WindowsTest::cancelExtract() {
  form2_->show();
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
    QVERIFY(AddFile(MakeFile(QString::fromLatin1(name), name)));
  }
  QVERIFY(Pack(QStringLiteral("three")));
  form2_->hide();

  // Stops the extraction as soon as the first member is written, checking
  // what the window offers while the work runs.
  bool busy_window_checked = false;
  // Runs when the bar reaches 1, right after the first member is written. It checks the busy
  // window, then clicks the extract button, which then offers to stop.
  connect(form1_->ProgressBar1, &QProgressBar::valueChanged, form1_.get(), [&](int value) {
    if (value != 1) return;
    busy_window_checked =
        form1_->Busy() && !form1_->ToolButton2->isEnabled() && !form1_->ToolButton4->isEnabled() &&
        form1_->ToolButton6->isEnabled() &&
        form1_->ToolButton6->toolTip() == QStringLiteral("Остановить извлечение (Ctrl+E)");
    QTest::mouseClick(form1_->ToolButton6, Qt::LeftButton);
  });
  QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("dest")));
  auto box = ReadMessageBox();
  QVERIFY(Extract(Path(QStringLiteral("dest"))));

  QVERIFY(busy_window_checked);
  QVERIFY(!box->seen());
  QCOMPARE(Listing(Path(QStringLiteral("dest"))),
           QStringList({QStringLiteral("three"), QStringLiteral("three/a.txt")}));
  QCOMPARE(FileBytes(Path(QStringLiteral("dest/three/a.txt"))), QByteArray("a.txt"));
  QCOMPARE(form1_->StatusText(), QStringLiteral("Извлечение прервано"));
  QCOMPARE(form1_->ProgressBar1->value(), 1);
  QVERIFY(!form1_->Busy());
  QVERIFY(form1_->ToolButton4->isEnabled());
  QCOMPARE(form1_->ToolButton6->toolTip(), QStringLiteral("Извлечь файлы (Ctrl+E)"));
}

// Directory order puts the 10-byte a.txt first. Both name sorts keep the two a.txt rows in that
// order, and sizes sort as numbers, 2 before 10, not as text.
void WindowsTest::sortMainList_data() {
  QTest::addColumn<QList<int>>("clicks");  // columns whose titles are clicked, in turn
  QTest::addColumn<QStringList>("shown");
  // Directory order: one/a.txt 10 bytes, b.txt 9, two/a.txt 100, c.txt 2.
  QTest::newRow("name") << QList<int>{0}
                        << QStringList{"a.txt|10 bytes", "a.txt|100 bytes", "b.txt|9 bytes",
                                       "c.txt|2 bytes"};
  QTest::newRow("name, descending")
      << QList<int>{0, 0}
      << QStringList{"c.txt|2 bytes", "b.txt|9 bytes", "a.txt|10 bytes", "a.txt|100 bytes"};
  QTest::newRow("size, as numbers")
      << QList<int>{1}
      << QStringList{"c.txt|2 bytes", "b.txt|9 bytes", "a.txt|10 bytes", "a.txt|100 bytes"};
  QTest::newRow("size, descending")
      << QList<int>{1, 1}
      << QStringList{"a.txt|100 bytes", "a.txt|10 bytes", "b.txt|9 bytes", "c.txt|2 bytes"};
  QTest::newRow("size, then name")
      << QList<int>{1, 0}
      << QStringList{"a.txt|10 bytes", "a.txt|100 bytes", "b.txt|9 bytes", "c.txt|2 bytes"};
}

void WindowsTest::sortMainList() {
  QFETCH(QList<int>, clicks);
  QFETCH(QStringList, shown);
  QVERIFY(QDir(dir_->path()).mkpath(QStringLiteral("one")));
  QVERIFY(QDir(dir_->path()).mkpath(QStringLiteral("two")));
  const QStringList sources{MakeFile(QStringLiteral("one/a.txt"), QByteArray(10, '1')),
                            MakeFile(QStringLiteral("b.txt"), QByteArray(9, 'b')),
                            MakeFile(QStringLiteral("two/a.txt"), QByteArray(100, '2')),
                            MakeFile(QStringLiteral("c.txt"), QByteArray(2, 'c'))};
  const QStringList directory_order{"a.txt|10 bytes", "b.txt|9 bytes", "a.txt|100 bytes",
                                    "c.txt|2 bytes"};
  form2_->show();
  // Adds the files directly, without a dialog.
  form2_->AddFiles(sources);
  QVERIFY(Pack(QStringLiteral("sorted")));
  form2_->hide();
  const QString archive = Path(QStringLiteral("sorted.MAF"));
  const QByteArray archive_bytes = FileBytes(archive);
  QTreeWidget* list = form1_->ListView1;
  QCOMPARE(Rows(list), directory_order);
  // A freshly packed list shows no sort indicator.
  QVERIFY(!list->header()->isSortIndicatorShown());

  for (const int column : clicks) ClickColumnTitle(list, column);
  QCOMPARE(Rows(list), shown);
  QVERIFY(list->header()->isSortIndicatorShown());
  QCOMPARE(list->header()->sortIndicatorSection(), clicks.back());
  // Sorting the view leaves LtvIndex at the member count, 4.
  QCOMPARE(form1_->LtvIndex, 4);

  // Extraction keeps to the archive's order: the members are named in that
  // order, and the second a.txt is the one numbered.
  QStringList statuses;
  connect(form1_->ProgressBar1, &QProgressBar::valueChanged, form1_.get(), [&](int value) {
    if (value > 0) statuses << form1_->StatusText();
  });
  QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("dest")));
  QVERIFY(Extract(Path(QStringLiteral("dest"))));
  // The extraction status is this prefix followed by the member's name.
  const QString prefix = QString::fromUtf16(unit1::kExtractingText);
  QCOMPARE(statuses,
           QStringList({prefix + "a.txt", prefix + "b.txt", prefix + "a.txt", prefix + "c.txt"}));
  const QString out = Path(QStringLiteral("dest/sorted"));
  QCOMPARE(FileBytes(out + QStringLiteral("/a.txt")), QByteArray(10, '1'));
  // The second a.txt in archive order, the 100-byte one, is numbered whatever the view's order.
  QCOMPARE(FileBytes(out + QStringLiteral("/a (2).txt")), QByteArray(100, '2'));
  QCOMPARE(FileBytes(archive), archive_bytes);
  // The extraction leaves the archive's bytes as they were.
  QCOMPARE(Rows(list), shown);  // the extraction leaves the view as it was

  // Reopening, and packing, show directory order again.
  QVERIFY(OpenArchive(archive));
  // Reopening shows directory order again with no indicator, and so does the pack further down.
  QCOMPARE(Rows(list), directory_order);
  QVERIFY(!list->header()->isSortIndicatorShown());
  for (const int column : clicks) ClickColumnTitle(list, column);
  QCOMPARE(Rows(list), shown);
  QVERIFY(Pack(QStringLiteral("again")));
  QCOMPARE(Rows(list), directory_order);
  QVERIFY(!list->header()->isSortIndicatorShown());
}

// Drop actions are kept as an int column and turned back into flags when the drag is sent.
void WindowsTest::dropOnPacker_data() {
  QTest::addColumn<QStringList>("dragged");
  QTest::addColumn<int>("actions");
  QTest::addColumn<bool>("taken");
  QTest::addColumn<QStringList>("added");  // names, in the order of the rows
  QTest::addColumn<QString>("message");    // %1: the test's folder
  const int copy_or_move = Qt::CopyAction | Qt::MoveAction;
  QTest::newRow("three files, as dragged")
      << QStringList{"c.txt", "a.txt", "b.txt"} << copy_or_move << true
      << QStringList{"c.txt", "a.txt", "b.txt"} << QString();
  QTest::newRow("the same file twice") << QStringList{"a.txt", "a.txt"} << copy_or_move << true
                                       << QStringList{"a.txt", "a.txt"} << QString();
  QTest::newRow("a folder among files")
      << QStringList{"a.txt", "folder", "b.txt"} << copy_or_move << true << QStringList{"a.txt"}
      << "Cannot open file \"%1/folder\". Is a directory.";
  QTest::newRow("a file gone") << QStringList{"a.txt", "gone.txt"} << copy_or_move << true
                               << QStringList{"a.txt"}
                               << "Cannot open file \"%1/gone.txt\". No such file or directory.";
  // A web address refuses the whole drop, so even the local file in it is not added.
  QTest::newRow("a web address among files") << QStringList{"a.txt", "https://example.org/b.txt"}
                                             << copy_or_move << false << QStringList{} << QString();
  QTest::newRow("text") << QStringList{"text:a.txt"} << copy_or_move << false << QStringList{}
                        << QString();
  // A drag offering only a move is refused, since a drop is taken only as a copy.
  QTest::newRow("move only") << QStringList{"a.txt"} << int{Qt::MoveAction} << false
                             << QStringList{} << QString();
}

void WindowsTest::dropOnPacker() {
  QFETCH(QStringList, dragged);
  QFETCH(int, actions);
  QFETCH(bool, taken);
  QFETCH(QStringList, added);
  QFETCH(QString, message);
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
    // Each file holds its own name, so each is 5 bytes.
    QVERIFY(!MakeFile(QString::fromLatin1(name), name).isEmpty());
  }
  QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("folder")));
  form2_->show();
  // A row from before: dropped files come after it.
  const QString first = MakeFile(QStringLiteral("first.txt"), "1");
  QVERIFY(AddFile(first));

  auto box = ReadMessageBox();
  const auto data = DragData(dragged, QDir(dir_->path()));
  // The drop is sent to the list's viewport, which is the widget that receives drags in an item
  // view.
  QCOMPARE(DragAndDrop(form2_->ListView1->viewport(), *data, Qt::DropActions(actions)), taken);
  if (!message.isEmpty()) {
    QTRY_VERIFY(box->seen());
    QCOMPARE(box->title, kBoxTitle);
    QCOMPARE(box->text, message.arg(dir_->path()));
  }

  QStringList rows{QStringLiteral("first.txt|1 bytes|") + first};
  QStringList paths{first};
  for (const QString& name : added) {
    paths << Path(name);
    // Each added row is "name|5 bytes|path", matching the files made above.
    rows << QStringLiteral("%1|5 bytes|%2").arg(name, paths.back());
  }
  QCOMPARE(Rows(form2_->ListView1), rows);
  QCOMPARE(PathListTexts(), paths);
  QCOMPARE(unit2::RowCount, rows.size());
  // A box may appear only in rows that expect one.
  QVERIFY(!box->seen() || !message.isEmpty());
}

// A drop is taken only for a single local archive; the extension may be lower case. Refused drops
// keep one.MAF open.
void WindowsTest::dropOnMainWindow_data() {
  QTest::addColumn<QStringList>("dragged");
  QTest::addColumn<bool>("taken");
  QTest::addColumn<QString>("opened");   // the archive open afterwards, or empty
  QTest::addColumn<QString>("message");  // %1: the test's folder
  QTest::newRow("archive") << QStringList{"two.MAF"} << true << "two.MAF" << QString();
  QTest::newRow("lower-case extension")
      << QStringList{"lower.maf"} << true << "lower.maf" << QString();
  QTest::newRow("damaged archive")
      << QStringList{"damaged.MAF"} << true << QString()
      << "Archive \"%1/damaged.MAF\" is damaged: it is shorter than 4 bytes.";
  QTest::newRow("two archives") << QStringList{"two.MAF", "lower.maf"} << false << "one.MAF"
                                << QString();
  QTest::newRow("not an archive") << QStringList{"a.txt"} << false << "one.MAF" << QString();
  QTest::newRow("archive on the web")
      << QStringList{"https://example.org/two.MAF"} << false << "one.MAF" << QString();
}

void WindowsTest::dropOnMainWindow() {
  QFETCH(QStringList, dragged);
  QFETCH(bool, taken);
  QFETCH(QString, opened);
  QFETCH(QString, message);
  const QString a = MakeFile(QStringLiteral("a.txt"), "abc");
  const QString b = MakeFile(QStringLiteral("b.txt"), "defgh");
  form2_->show();
  // two.MAF holds a.txt and b.txt; lower.maf is a byte copy of it under a lower-case extension.
  form2_->AddFiles({a, b});
  QVERIFY(Pack(QStringLiteral("two")));
  QVERIFY(QFile::copy(Path(QStringLiteral("two.MAF")), Path(QStringLiteral("lower.maf"))));
  form2_->BitBtn3->click();
  form2_->AddFiles({a});
  // Packing one.MAF last leaves it as the open archive before each drop.
  QVERIFY(Pack(QStringLiteral("one")));
  form2_->hide();
  // Two bytes, shorter than a count.
  QVERIFY(!MakeFile(QStringLiteral("damaged.MAF"), "ab").isEmpty());
  const QStringList before = MainState();

  auto box = ReadMessageBox();
  const auto data = DragData(dragged, QDir(dir_->path()));
  QCOMPARE(DragAndDrop(form1_.get(), *data), taken);
  if (!message.isEmpty()) {
    QTRY_VERIFY(box->seen());
    QCOMPARE(box->text, message.arg(dir_->path()));
  }
  QVERIFY(!box->seen() || !message.isEmpty());

  // A refused drop changes nothing. A damaged archive leaves none open. A good one is opened and
  // listed.
  if (!taken) {
    QCOMPARE(MainState(), before);
  } else if (opened.isEmpty()) {
    QCOMPARE(ArchiveNameText(), QString());
    QCOMPARE(form1_->ListView1->topLevelItemCount(), 0);
    QVERIFY(form1_->ToolButton4->isEnabled());
  } else {
    QCOMPARE(ArchiveNameText(), Path(opened));
    QCOMPARE(Rows(form1_->ListView1),
             QStringList({QStringLiteral("a.txt|3 bytes"), QStringLiteral("b.txt|5 bytes")}));
    QCOMPARE(maf::FileCount, 2);
  }
}

void WindowsTest::severalFilesInAddDialog() {
  form2_->show();
  QStringList paths;
  // Made in the order c, a, b, and typed in that same order below.
  for (const char* name : {"c.txt", "a.txt", "b.txt"}) {
    paths << MakeFile(QString::fromLatin1(name), name);
  }
  // Picked in the dialog at once, in an order of the user's own.
  auto answered =
      AnswerFileDialog(QStringLiteral("\"c.txt\" \"a.txt\" \"b.txt\""),
                       [&](QFileDialog* dialog) { dialog->setDirectory(dir_->path()); });
  QTest::mouseClick(form2_->BitBtn1, Qt::LeftButton);
  QVERIFY(answered->done);
  QCOMPARE(Rows(form2_->ListView1), QStringList({QStringLiteral("c.txt|5 bytes|") + paths[0],
                                                 QStringLiteral("a.txt|5 bytes|") + paths[1],
                                                 QStringLiteral("b.txt|5 bytes|") + paths[2]}));
  QCOMPARE(PathListTexts(), paths);
  QCOMPARE(unit2::RowCount, 3);
}

void WindowsTest::mainWindowKeys() {
  const QString source = MakeFile(QStringLiteral("a.txt"), "abc");
  form2_->show();
  QVERIFY(AddFile(source));
  QVERIFY(Pack(QStringLiteral("keys")));
  form2_->hide();
  // The list is emptied so the open below can be seen to refill it.
  form1_->ListView1->RemoveAllRows();

  // Ctrl+O opens an archive.
  auto answered = AnswerFileDialog(Path(QStringLiteral("keys.MAF")));
  // PressIn waits for the main window to be active again after the packer was hidden.
  QVERIFY(PressIn(form1_.get(), form1_.get(), Qt::Key_O, Qt::ControlModifier));
  QVERIFY(answered->done);
  QCOMPARE(Rows(form1_->ListView1), QStringList{QStringLiteral("a.txt|3 bytes")});

  // Ctrl+E extracts it.
  QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("dest")));
  QSignalSpy finished(form1_.get(), &TForm1::ExtractFinished);
  answered = AnswerFileDialog(Path(QStringLiteral("dest")));
  QVERIFY(PressIn(form1_.get(), form1_.get(), Qt::Key_E, Qt::ControlModifier));
  QVERIFY(answered->done);
  QVERIFY(finished.count() == 1 || finished.wait(10000));
  QCOMPARE(FileBytes(Path(QStringLiteral("dest/keys/a.txt"))), QByteArray("abc"));

  // Ctrl+N shows the packer window.
  auto shown = WhenModal<TForm2>([](TForm2* form) { form->done(QDialog::Rejected); });
  QVERIFY(PressIn(form1_.get(), form1_.get(), Qt::Key_N, Qt::ControlModifier));
  QVERIFY(shown->done);

  // Each tooltip names its keys.
  const struct {
    QToolButton* button;
    QString tip;
  } tips[] = {{form1_->ToolButton2, QStringLiteral("Добавить файлы в новый архив (Ctrl+N)")},
              {form1_->ToolButton4, QStringLiteral("Открыть архив (Ctrl+O)")},
              {form1_->ToolButton6, QStringLiteral("Извлечь файлы (Ctrl+E)")}};
  for (const auto& expected : tips) QCOMPARE(expected.button->toolTip(), expected.tip);
}

void WindowsTest::packerKeys() {
  form2_->show();
  QStringList paths;
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
    paths << MakeFile(QString::fromLatin1(name), name);
  }

  // Insert and Ctrl+O add files.
  auto answered = AnswerFileDialog(paths[0]);
  QVERIFY(PressIn(form2_.get(), form2_.get(), Qt::Key_Insert));
  QVERIFY(answered->done);
  // Two quoted absolute paths in one answer add both files.
  answered = AnswerFileDialog(QStringLiteral("\"%1\" \"%2\"").arg(paths[1], paths[2]));
  QVERIFY(PressIn(form2_.get(), form2_.get(), Qt::Key_O, Qt::ControlModifier));
  QVERIFY(answered->done);
  QCOMPARE(PathListTexts(), paths);

  // Delete removes the selected rows, with the focus on the list.
  form2_->ListView1->setFocus();
  // Rows 0 and 2 are selected, leaving b.txt after Delete.
  form2_->ListView1->topLevelItem(0)->setSelected(true);
  form2_->ListView1->topLevelItem(2)->setSelected(true);
  QVERIFY(PressIn(form2_.get(), form2_->ListView1, Qt::Key_Delete));
  QCOMPARE(Rows(form2_->ListView1), QStringList{QStringLiteral("b.txt|5 bytes|") + paths[1]});
  QCOMPARE(PathListTexts(), QStringList{paths[1]});
  QCOMPARE(unit2::RowCount, 1);

  // Ctrl+S packs.
  QSignalSpy finished(form2_.get(), &TForm2::PackFinished);
  answered = AnswerFileDialog(Path(QStringLiteral("keys")));
  QVERIFY(PressIn(form2_.get(), form2_.get(), Qt::Key_S, Qt::ControlModifier));
  QVERIFY(answered->done);
  QVERIFY(finished.count() == 1 || finished.wait(10000));
  bool well_formed = false;
  const std::vector<Member> members =
      ReadArchiveFile(Path(QStringLiteral("keys.MAF")), &well_formed);
  QVERIFY(well_formed);
  QCOMPARE(members.size(), std::size_t{1});
  // The packed member holds b.txt's content, its own name.
  QCOMPARE(members[0].data, QByteArray("b.txt"));

  const struct {
    QPushButton* button;
    QString tip;
  } tips[] = {{form2_->BitBtn1, QStringLiteral("Добавить файлы в список (Ins, Ctrl+O)")},
              {form2_->BitBtn2, QStringLiteral("Удалить выбранные файлы из списка (Del)")},
              {form2_->BitBtn3, QStringLiteral("Удалить все файлы из списка")},
              {form2_->BitBtn4, QStringLiteral("Запаковать файлы списка в архив (Ctrl+S)")}};
  for (const auto& expected : tips) QCOMPARE(expected.button->toolTip(), expected.tip);
}

// Tests opening an archive passed as a start argument: a good one, a missing one, and none.
void WindowsTest::startArchive_data() {
  QTest::addColumn<QString>("argument");  // empty: none
  QTest::addColumn<QString>("message");   // %1: the test's folder
  QTest::newRow("archive") << "start.MAF" << QString();
  QTest::newRow("missing archive")
      << "missing.MAF"
      << "Cannot open file \"%1/missing.MAF\". No such file or directory.";
  QTest::newRow("no argument") << QString() << QString();
}

void WindowsTest::startArchive() {
  QFETCH(QString, argument);
  QFETCH(QString, message);
  const QString source = MakeFile(QStringLiteral("a.txt"), "abc");
  form2_->show();
  QVERIFY(AddFile(source));
  QVERIFY(Pack(QStringLiteral("start")));
  form2_->hide();
  // A fresh window, as the program starts.
  form2_.reset();
  form1_ = std::make_unique<TForm1>();
  form2_ = std::make_unique<TForm2>(form1_.get());
  form1_->show();

  auto box = ReadMessageBox();
  // The first argument stands for the program; only the second, when present, is opened.
  QStringList arguments{QStringLiteral("quorvel")};
  if (!argument.isEmpty()) arguments << Path(argument);
  form1_->OpenStartArchive(arguments);
  QCOMPARE(box->seen(), !message.isEmpty());
  if (box->seen()) {
    QCOMPARE(box->title, kBoxTitle);
    QCOMPARE(box->text, message.arg(dir_->path()));
  }
  // Only the row naming the existing archive opens it; in the others nothing is open.
  const bool opened = argument == QStringLiteral("start.MAF");
  QCOMPARE(ArchiveNameText(), opened ? Path(argument) : QString());
  QCOMPARE(Rows(form1_->ListView1),
           opened ? QStringList{QStringLiteral("a.txt|3 bytes")} : QStringList());

  // The window is usable: an archive opens as always.
  QVERIFY(form1_->ToolButton4->isEnabled());
  QVERIFY(OpenArchive(Path(QStringLiteral("start.MAF"))));
  QCOMPARE(Rows(form1_->ListView1), QStringList{QStringLiteral("a.txt|3 bytes")});
  QVERIFY(form1_->ToolButton6->isEnabled());
}

// Traced from the rows: the title is the name up to its first stop, with the first letter upper
// case and the rest lower case. A name that starts with a stop gives an empty title.
void WindowsTest::messageBoxTitle_data() {
  QTest::addColumn<QString>("file_name");
  QTest::addColumn<QString>("title");
  QTest::newRow("extension cut") << "Project1.exe"
                                 << "Project1";
  QTest::newRow("capitals lowered") << "PROJECT1.EXE"
                                    << "Project1";
  QTest::newRow("no extension") << "quorvel"
                                << "quorvel";
  QTest::newRow("cut at the first stop") << "My.App.bin"
                                         << "My";
  QTest::newRow("Cyrillic") << "ПРОГРАММА.EXE"
                            << "Программа";
  QTest::newRow("only an extension") << ".hidden"
                                     << "";
}

void WindowsTest::messageBoxTitle() {
  QFETCH(QString, file_name);
  QFETCH(QString, title);
  QCOMPARE(ui::MessageBoxTitle(file_name), title);
}

// Traced from the rows: a stop is added after a letter, a digit or a slash. Text ending in a stop,
// a hyphen or a bracket is left as it is, and empty text stays empty.
void WindowsTest::fullStop_data() {
  QTest::addColumn<QString>("message");
  QTest::addColumn<QString>("shown");
  QTest::newRow("letter") << "Stream read error"
                          << "Stream read error.";
  QTest::newRow("digit") << "I/O error 5"
                         << "I/O error 5.";
  QTest::newRow("full stop") << "Done."
                             << "Done.";
  QTest::newRow("slash, after the stop") << "path/"
                                         << "path/.";
  QTest::newRow("hyphen, before the stop") << "dash-"
                                           << "dash-";
  QTest::newRow("bracket, before the stop") << "(x)"
                                            << "(x)";
  QTest::newRow("Cyrillic letter") << "Ошибка"
                                   << "Ошибка.";
  QTest::newRow("empty") << ""
                         << "";
}

void WindowsTest::fullStop() {
  QFETCH(QString, message);
  QFETCH(QString, shown);
  QCOMPARE(ui::WithFullStop(message), shown);
}

// Builds the application object and runs every test slot in order of declaration.
QTEST_MAIN(WindowsTest)
#include "windows_test.moc"
