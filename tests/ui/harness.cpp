#include "harness.h"

#include <QAbstractButton>
#include <QCompleter>
#include <QCoreApplication>
#include <QDirIterator>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QtEndian>
#include <algorithm>

#include "maf/codepage.h"
#include "maf_bytes.h"

namespace harness {

// Writes a shell script named xdg-open that appends its first argument, one per line, to the log
// file and exits with `status`. The PATH in force before it is kept in path_ so the destructor can
// restore it.
DesktopStandIn::DesktopStandIn(int status) : path_(qgetenv("PATH")) {
  const QString script = folder_.filePath(QStringLiteral("xdg-open"));
  QFile file(script);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\nexit %2\n")
                     .arg(Log())
                     .arg(status)
                     .toUtf8()) < 0 ||
      !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner)) {
    qWarning("cannot make the stand-in xdg-open");
  }
  qputenv("PATH", QFile::encodeName(folder_.path()) + ':' + path_);
}

DesktopStandIn::~DesktopStandIn() { qputenv("PATH", path_); }

// Gives each opened argument in the order the script logged it. The list is empty when the script
// never ran, because then no log exists.
QStringList DesktopStandIn::Opened() const {
  QFile log(Log());
  if (!log.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
}
namespace {

// Holding a shared pointer here keeps each watch alive until StopWatches, even when a test drops
// the pointer it was given.
std::vector<std::shared_ptr<Watch>> watches;

}  // namespace

void Keep(const std::shared_ptr<Watch>& watch) { watches.push_back(watch); }

// Marks each watch inactive before letting go of it, so a callback still holding one, such as a
// pending PollPopup timer, returns without acting.
void StopWatches() {
  for (const auto& watch : watches) watch->active = false;
  watches.clear();
}

// Runs `inspect` on the dialog, types `path` as the file name, accepts the dialog, then runs
// `after`.
std::shared_ptr<Watch> AnswerFileDialog(const QString& path,
                                        std::function<void(QFileDialog*)> inspect,
                                        std::function<void()> after) {
  return WhenModal<QFileDialog>([=](QFileDialog* dialog) {
    if (inspect) inspect(dialog);
    // What the dialog selected the last time it was shown would take
    // precedence over the name typed, since the typing does not have the
    // focus that would clear it.
    if (auto* list = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"))) {
      // Without this, an earlier selection in the list would be accepted instead of the typed
      // name.
      list->selectionModel()->clear();
    }
    // The dialog is in the typed path's folder, as a user's would be: text
    // typed without the focus may be replaced by the dialog with the name of
    // the file it matches, which then stands for a file of the folder shown.
    const QFileInfo typed(path);
    // A relative `path` leaves the dialog in whatever folder it opened on.
    if (typed.isAbsolute()) dialog->setDirectory(typed.absolutePath());
    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
    static_cast<QDialog*>(dialog)->accept();
    if (after) after();
  });
}

std::shared_ptr<Watch> CancelFileDialog() {
  return WhenModal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
}

namespace {

// Checks every 10 ms for an active popup other than `other_than` and answers the first one found.
// With the 10-second deadline WhenPopup passes, that comes to roughly a thousand checks at most.
// After the deadline it stops without answering.
void PollPopup(std::shared_ptr<Watch> watch, std::function<void(QWidget*)> answer,
               QPointer<QWidget> other_than, QDeadlineTimer deadline) {
  QTimer::singleShot(10, [=] {
    if (!watch->active) return;
    QWidget* popup = QApplication::activePopupWidget();
    if (popup != nullptr && popup != other_than) {
      // Turned off before `answer` runs, so no later timer can answer the same watch a second
      // time.
      watch->active = false;
      watch->done = true;
      answer(popup);
    } else if (!deadline.hasExpired()) {
      PollPopup(watch, answer, other_than, deadline);
    }
  });
}

}  // namespace

std::shared_ptr<Watch> WhenPopup(std::function<void(QWidget*)> answer, QWidget* other_than) {
  auto watch = std::make_shared<Watch>();
  Keep(watch);
  PollPopup(watch, std::move(answer), other_than, QDeadlineTimer(10000));
  return watch;
}

// Types `typed` into the dialog's file-name field in `folder`, one key at a time. `*listed`
// records whether the completer's list appeared within 10 seconds.
std::shared_ptr<Watch> TypeInFileDialog(const QString& folder, const QString& typed,
                                        std::shared_ptr<bool> listed) {
  return WhenModal<QFileDialog>([=](QFileDialog* dialog) {
    dialog->setDirectory(folder);
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    // Typed into the dialog as the window the keys go to.
    dialog->activateWindow();
    // Typed all the same when it is not: the test's own checks then fail.
    static_cast<void>(
        QTest::qWaitFor([&] { return QApplication::activeWindow() == dialog; }, 5000));
    edit->setFocus();
    QTest::keyClicks(edit, typed);
    // The list shows once the dialog has read the folder.
    QCompleter* completer = edit->completer();
    *listed = completer != nullptr &&
              QTest::qWaitFor([&] { return completer->popup()->isVisible(); }, 10000);
    QWidget* popup = QApplication::activePopupWidget();
    // When the completer's list is open, Return goes to it so the highlighted entry is taken;
    // otherwise Return goes to the line edit.
    QTest::keyClick(popup != nullptr ? popup : static_cast<QWidget*>(edit), Qt::Key_Return);
  });
}

// Copies everything the box shows into the SeenBox, then clicks `answer`. When the box has no such
// button, it rejects the box instead.
std::shared_ptr<SeenBox> ReadMessageBox(QMessageBox::StandardButton answer) {
  auto seen = std::make_shared<SeenBox>();
  seen->watch = WhenModal<QMessageBox>([seen, answer](QMessageBox* box) {
    seen->title = box->windowTitle();
    seen->text = box->text();
    seen->informative = box->informativeText();
    seen->details = box->detailedText();
    seen->icon = box->icon();
    seen->buttons = box->standardButtons();
    for (QAbstractButton* button : box->buttons()) seen->button_texts << button->text();
    if (QAbstractButton* button = box->button(answer)) {
      button->click();
    } else {
      box->reject();
    }
  });
  return seen;
}

// Parses a count, 280-byte records and the data. Each member's offset must equal the end of the
// one before it, starting just after the directory. For example, members of 5 and 4 bytes have
// offsets 564 and 569 and need a 573-byte file. Unreadable or broken input gives an empty list.
std::vector<Member> ReadArchiveFile(const QString& path, bool* well_formed) {
  QFile file(path);
  *well_formed = false;
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  if (bytes.size() < 4) return {};
  const auto* raw = reinterpret_cast<const uchar*>(bytes.constData());
  const qint32 count = qFromLittleEndian<qint32>(raw);
  // Widened to 64 bits so that 280 times a count near 2^31 cannot overflow.
  qint64 next_data = 4 + qint64{280} * count;
  if (count < 0 || bytes.size() < next_data) return {};
  std::vector<Member> members;
  for (qint32 i = 0; i < count; ++i) {
    const uchar* record = raw + 4 + 280 * i;
    Member member;
    member.name = QString::fromStdU16String(
        maf::DecodeName(std::string_view(reinterpret_cast<const char*>(record) + 1, record[0])));
    member.size = qFromLittleEndian<qint32>(record + 256);
    member.offset = qFromLittleEndian<qint32>(record + 260);
    if (member.offset != next_data || member.offset + member.size > bytes.size()) return {};
    member.data = bytes.mid(member.offset, member.size);
    next_data += member.size;
    members.push_back(member);
  }
  *well_formed = next_data == bytes.size();
  return members;
}

// Narrows each record's size and offset to unsigned 32 bits and builds the bytes byte by byte, so
// damaged records can be written exactly as given.
QByteArray ArchiveBytes(const std::vector<maf::TFileNfo>& records, const QByteArray& data) {
  std::vector<maf::test::RawRecord> raw;
  for (const maf::TFileNfo& record : records) {
    raw.push_back({record.fn, static_cast<std::uint32_t>(record.size),
                   static_cast<std::uint32_t>(record.offset)});
  }
  const std::string bytes = maf::test::ArchiveOfRecords(raw, data.toStdString());
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Gives a sound archive. Offsets start after the directory and advance by each data size, and
// names are stored through maf::EncodeName. `data` needs at least as many entries as `names`.
QByteArray ArchiveOf(const QStringList& names, const QList<QByteArray>& data) {
  std::vector<maf::TFileNfo> records;
  QByteArray all;
  qint64 offset = 4 + qint64{280} * names.size();
  for (qsizetype i = 0; i < names.size(); ++i) {
    records.push_back({maf::EncodeName(names[i].toStdU16String()),
                       static_cast<std::int32_t>(data[i].size()),
                       static_cast<std::int32_t>(offset)});
    offset += data[i].size();
    all += data[i];
  }
  return ArchiveBytes(records, all);
}

// The marker makes a missing file compare unequal to any expected contents, including empty ones.
QByteArray FileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Returns the full path written, or an empty string when the file could not be written in full.
QString MakeFile(const QDir& dir, const QString& name, const QByteArray& bytes) {
  QFile file(dir.filePath(name));
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return {};
  return file.fileName();
}

// Lists files and folders at every depth, hidden ones included, relative to `root` and sorted so
// that comparisons do not depend on directory order. An empty folder gives an empty list.
QStringList Listing(const QString& root) {
  QStringList names;
  QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) names << QDir(root).relativeFilePath(it.next());
  names.sort();
  return names;
}

QStringList Rows(const QAbstractItemView* view) { return Rows(view, view->model()->columnCount()); }

// One string per row, holding the cells of the first `columns` columns joined by '|'. The count is
// capped at the model's column count.
QStringList Rows(const QAbstractItemView* view, int columns) {
  const QAbstractItemModel* model = view->model();
  QStringList rows;
  for (int row = 0; row < model->rowCount(); ++row) {
    QStringList texts;
    for (int column = 0; column < std::min(columns, model->columnCount()); ++column) {
      texts << model->index(row, column).data().toString();
    }
    rows << texts.join(u'|');
  }
  return rows;
}

// Clicks the middle of the column's header section, as a user sorting by that column would.
void ClickColumnTitle(QTreeView* view, int column) {
  QHeaderView* header = view->header();
  const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                  header->height() / 2);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

// The first click replaces the selection, and each later Ctrl-click adds its row. scrollTo brings
// the row into view so its rectangle can be clicked.
void SelectRows(QAbstractItemView* view, const QList<int>& rows) {
  for (qsizetype i = 0; i < rows.size(); ++i) {
    const QModelIndex index = view->model()->index(rows[i], 0);
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton,
                      i == 0 ? Qt::NoModifier : Qt::ControlModifier,
                      view->visualRect(index).center());
  }
}

// Sends enter, move and drop to the centre of `target`. True only when all three were accepted as
// copies.
bool DragAndDrop(QWidget* target, const QMimeData& data, Qt::DropActions actions) {
  const QPoint at = target->rect().center();
  QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &enter);
  QDragMoveEvent move(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &move);
  // Dropped anyway: the drop itself must refuse what the drag was refused.
  QDropEvent drop(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &drop);
  const bool taken = enter.isAccepted() && move.isAccepted() && drop.isAccepted();
  // Any accepted action other than a copy counts as a failed drop.
  if (taken && (enter.dropAction() != Qt::CopyAction || drop.dropAction() != Qt::CopyAction)) {
    qWarning("a drop taken as other than a copy");
    return false;
  }
  // What a drop starts runs once the drop is over.
  QCoreApplication::processEvents();
  return taken;
}

// An item starting with "text:" sets the text, and a later one replaces an earlier. Items starting
// with "http" are used as URLs unchanged, and any other item names a file in `dir`.
std::unique_ptr<QMimeData> DragData(const QStringList& items, const QDir& dir) {
  auto data = std::make_unique<QMimeData>();
  QList<QUrl> urls;
  for (const QString& item : items) {
    if (item.startsWith(QStringLiteral("text:"))) {
      data->setText(item.mid(5));
    } else if (item.startsWith(QStringLiteral("http"))) {
      urls << QUrl(item);
    } else {
      urls << QUrl::fromLocalFile(dir.filePath(item));
    }
  }
  if (!urls.isEmpty()) data->setUrls(urls);
  return data;
}

// Returns false, without sending the key, when `window` does not become active within qWaitFor's
// default timeout.
bool PressIn(QWidget* window, QWidget* receiver, Qt::Key key, Qt::KeyboardModifiers modifiers) {
  window->activateWindow();
  // Not qWaitForWindowActive: a dialog counts as active with its parent.
  if (!QTest::qWaitFor([&] { return QApplication::activeWindow() == window; })) return false;
  QTest::keyClick(receiver, key, modifiers);
  return true;
}

// Every format and scope is pointed at one folder, so that no test reads or writes the user's real
// settings.
void UseTemporarySettings() {
  // Lives as long as the program; removed with everything in it at the end.
  static QTemporaryDir folder;
  if (!folder.isValid()) qFatal("cannot make a folder for the settings");
  for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
    for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope}) {
      QSettings::setPath(format, scope, folder.path());
    }
  }
}

// sync writes the cleared state out at once rather than at some later point.
void ClearSettings() {
  // The program's, and Qt's own (the file dialogs' last folder).
  QSettings program;
  QSettings qt(QSettings::UserScope, QStringLiteral("QtProject"));
  for (QSettings* settings : {&program, &qt}) {
    settings->clear();
    settings->sync();
  }
}

}  // namespace harness
