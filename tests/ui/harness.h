// What the window tests share: answering the modal widgets that come up
// (file dialogs, message boxes, questions), building and reading archives on
// disk, reading a list's rows, and handing the windows drags and keys.
#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QMimeData>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <functional>
#include <memory>
#include <vector>

#include "maf/format.h"
#include "startup.h"

namespace harness {

// Stands in for the desktop's opener: an xdg-open first on the PATH, while
// it lives, that notes each file it is asked to open and ends with
// `status`, as xdg-open does (3: no application is set up for such a file).
class DesktopStandIn {
 public:
  explicit DesktopStandIn(int status = 0);
  ~DesktopStandIn();
  DesktopStandIn(const DesktopStandIn&) = delete;
  DesktopStandIn& operator=(const DesktopStandIn&) = delete;

  // The files it was asked to open, in order.
  QStringList Opened() const;

 private:
  QString Log() const { return folder_.filePath(QStringLiteral("opened")); }

  QTemporaryDir folder_;
  QByteArray path_;
};

// ---------------------------------------------------------------------------
// Answering modal widgets. A watch polls from timers, so it also runs inside
// the nested event loop of the modal widget it waits for.

struct Watch {
  bool active = true;
  bool done = false;
};

// Keeps `watch` until StopWatches.
void Keep(const std::shared_ptr<Watch>& watch);
// Stops every watch still waiting; for a test's cleanup.
void StopWatches();

template <typename W>
void Poll(std::shared_ptr<Watch> watch, std::function<void(W*)> answer, QDeadlineTimer deadline) {
  QTimer::singleShot(10, [=] {
    if (!watch->active) return;
    if (auto* widget = qobject_cast<W*>(QApplication::activeModalWidget())) {
      watch->active = false;
      watch->done = true;
      answer(widget);
    } else if (!deadline.hasExpired()) {
      Poll<W>(watch, answer, deadline);
    }
  });
}

// Runs `answer` on the next modal widget of type W that comes up.
template <typename W>
std::shared_ptr<Watch> WhenModal(std::function<void(W*)> answer) {
  auto watch = std::make_shared<Watch>();
  Keep(watch);
  Poll<W>(watch, std::move(answer), QDeadlineTimer(10000));
  return watch;
}

// Types `path` into the next file dialog and accepts it; `inspect` sees the
// dialog first, `after` runs once it has been accepted.
std::shared_ptr<Watch> AnswerFileDialog(const QString& path,
                                        std::function<void(QFileDialog*)> inspect = {},
                                        std::function<void()> after = {});
std::shared_ptr<Watch> CancelFileDialog();

// Runs `answer` on the next popup (a menu) that comes up, as WhenModal
// does for modal widgets.
std::shared_ptr<Watch> WhenPopup(std::function<void(QWidget*)> answer,
                                 QWidget* other_than = nullptr);

// Answers the next file dialog as a user typing in its name field does: in
// `folder`, `typed` is typed key by key until the completion list shows,
// and Enter is pressed there. `listed` becomes whether the list showed.
std::shared_ptr<Watch> TypeInFileDialog(const QString& folder, const QString& typed,
                                        std::shared_ptr<bool> listed);

struct SeenBox {
  std::shared_ptr<Watch> watch;
  QString title;
  QString text;
  QString informative;
  QString details;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  QStringList button_texts;
  bool seen() const { return watch->done; }
};

// Reads the next message box and answers it with `answer` (OK, or its
// Escape button when it has no such button).
std::shared_ptr<SeenBox> ReadMessageBox(QMessageBox::StandardButton answer = QMessageBox::Ok);

// ---------------------------------------------------------------------------
// Archives and files on disk.

struct Member {
  QString name;  // decoded from the code page
  qint32 size = 0;
  qint32 offset = 0;
  QByteArray data;
};

// The members of the archive at `path`; its layout is checked on the way:
// records right after the count, data back to back right after them, and
// nothing after the last member.
std::vector<Member> ReadArchiveFile(const QString& path, bool* well_formed);

// The bytes of an archive of `records` (their offsets as given) followed by
// `data`.
QByteArray ArchiveBytes(const std::vector<maf::TFileNfo>& records, const QByteArray& data);

// The bytes of a well-formed archive of members named `names` holding `data`.
QByteArray ArchiveOf(const QStringList& names, const QList<QByteArray>& data);

QByteArray FileBytes(const QString& path);
// Writes `bytes` to `dir`/`name`; returns the path, or empty on failure.
QString MakeFile(const QDir& dir, const QString& name, const QByteArray& bytes);

// Every file and folder under `root`, hidden ones included, relative to it.
QStringList Listing(const QString& root);

// ---------------------------------------------------------------------------
// Lists and input.

// The texts of `view`'s rows as it shows them, cells joined with "|".
QStringList Rows(const QAbstractItemView* view);
// The same, of the first `columns` columns only.
QStringList Rows(const QAbstractItemView* view, int columns);

// Clicks the title of `column` in `view`.
void ClickColumnTitle(QTreeView* view, int column);

// Selects the rows `rows` of `view` with the mouse (a click, then
// Ctrl+clicks).
void SelectRows(QAbstractItemView* view, const QList<int>& rows);

// Drags `data` over `target` and drops it there, as the window system hands
// a drag from another program: enter, move, drop. Returns whether the target
// took the drag, which must then be a copy.
bool DragAndDrop(QWidget* target, const QMimeData& data,
                 Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction);

// Mime data carrying `items`: a name of the form "http..." is a web address,
// "text:..." plain text, anything else a file in `dir`.
std::unique_ptr<QMimeData> DragData(const QStringList& items, const QDir& dir);

// Presses `key` in `window` once it is the active window again (a dialog
// closed just before hands the activation back through the event loop).
bool PressIn(QWidget* window, QWidget* receiver, Qt::Key key,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// ---------------------------------------------------------------------------
// Settings.

// Points QSettings at a temporary folder of the test program's own, so that
// no test reads or writes the user's settings; before any window is made.
void UseTemporarySettings();
// Forgets everything the windows have remembered; for a test's start, so
// that no test sees what an earlier one left.
void ClearSettings();

}  // namespace harness

// A test program's main: the application with Qt's Russian texts, as the
// program has them.
#define QUORVEL_WINDOW_TEST_MAIN(TestObject)                 \
  int main(int argc, char* argv[]) {                         \
    QApplication application(argc, argv);                    \
    QTEST_DISABLE_KEYPAD_NAVIGATION                          \
    if (!startup::LoadQtTranslations(application)) {         \
      qWarning("Qt's Russian translation is not installed"); \
    }                                                        \
    harness::UseTemporarySettings();                         \
    TestObject test;                                         \
    QTEST_SET_MAIN_SOURCE_PATH                               \
    return QTest::qExec(&test, argc, argv);                  \
  }
