// Drives the packer window offscreen: the real buttons are clicked, the real
// file dialogs and message boxes are answered as they come up, then the
// list, its model and the archives on disk are checked.
#include <sys/stat.h>

#include <QAccessible>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <memory>

#include "Unit2.h"
#include "harness.h"
#include "maf/codepage.h"
#include "worker.h"

using harness::AnswerFileDialog;
using harness::FileBytes;
using harness::Listing;
using harness::Member;
using harness::ReadArchiveFile;
using harness::ReadMessageBox;
using harness::Rows;
using unit2::TForm2;

namespace {

// The title every message box of this test program has: its file is
// "Quorvel_Packer.Tests".
const QString kBoxTitle = QStringLiteral("Quorvel_packer");

}  // namespace

class PackerWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void layout();
  void lastColumnGrowsWithWindow();
  void removeRows_data();
  void removeRows();
  void removeAllThenPackEmpty();
  void sameFileTwice();
  void archiveNames_data();
  void archiveNames();
  void typedFolderOpens_data();
  void typedFolderOpens();
  void cancelledDialogs_data();
  void cancelledDialogs();
  void failedAdd_data();
  void failedAdd();
  void refusedFilesLeaveOthers_data();
  void refusedFilesLeaveOthers();
  void largestSizeShownWhole();
  void longPathKeepsFileName();
  void namedPipeDoesNotBlock();
  void failedPack_data();
  void failedPack();
  void shortenedNameReported();
  void editCaption_data();
  void editCaption();
  void newShowingKeepsRows();
  void cancelPack_data();
  void cancelPack();
  void progressTitleFits();
  void dropOnPacker_data();
  void dropOnPacker();
  void severalFilesInAddDialog();
  void completionGoesWithDialog_data();
  void completionGoesWithDialog();
  void accessibleNames();
  void keys();
  void appendToArchive();
  void appendNamesWhatItCopies();
  void failedAppend_data();
  void failedAppend();

 private:
  QString Path(const QString& name) const { return dir_->filePath(name); }
  QString MakeFile(const QString& name, const QByteArray& bytes) const {
    return harness::MakeFile(QDir(dir_->path()), name, bytes);
  }
  bool AddFile(const QString& path);
  // Packs under `name` (typed in the save dialog); true when the pack ended.
  bool Pack(const QString& name);
  // Runs the pack command in the mode of appending; true when it ended
  // without asking for a name.
  bool Append();
  QStringList PathListTexts() const;
  QStringList State() const;

  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<TForm2> form_;
  std::unique_ptr<QSignalSpy> packed_;
};

void PackerWindowTest::init() {
  // Each test starts as the program does at its first run.
  harness::ClearSettings();
  dir_ = std::make_unique<QTemporaryDir>();
  QVERIFY(dir_->isValid());
  form_ = std::make_unique<TForm2>();
  packed_ = std::make_unique<QSignalSpy>(form_.get(), &TForm2::Packed);
  form_->show();
  QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
}

void PackerWindowTest::cleanup() {
  harness::StopWatches();
  packed_.reset();
  form_.reset();
  dir_.reset();
}

bool PackerWindowTest::AddFile(const QString& path) {
  auto answered = AnswerFileDialog(path);
  QTest::mouseClick(form_->BitBtn1, Qt::LeftButton);
  return answered->done;
}

bool PackerWindowTest::Pack(const QString& name) {
  QSignalSpy finished(form_.get(), &TForm2::PackFinished);
  auto answered = AnswerFileDialog(Path(name));
  QTest::mouseClick(form_->BitBtn4, Qt::LeftButton);
  return answered->done && (finished.count() == 1 || finished.wait(10000));
}

QStringList PackerWindowTest::PathListTexts() const {
  QStringList texts;
  for (const auto& path : form_->PathList()) {
    texts << QString::fromStdU16String(maf::PathToUtf16(path));
  }
  return texts;
}

QStringList PackerWindowTest::State() const {
  return QStringList{QString::number(form_->RowCount())} + Rows(form_->ListView1) + PathListTexts();
}

void PackerWindowTest::layout() {
  TForm2& form = *form_;
  QCOMPARE(form.windowTitle(), QStringLiteral("Добавление файлов в архив"));
  QCOMPARE(form.size(), QSize(561, 244));
  QCOMPARE(form.font().family(), QStringLiteral("Tahoma"));
  QCOMPARE(form.font().pixelSize(), 11);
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
  for (const auto& expected : buttons) {
    QCOMPARE(expected.button->text(), expected.caption);
    QCOMPARE(expected.button->geometry(), expected.geometry);
  }

  const QAbstractItemModel* model = form.ListView1->model();
  QCOMPARE(model->columnCount(), 3);
  const QStringList titles{QStringLiteral("Имя файла"), QStringLiteral("Размер файла"),
                           QStringLiteral("Путь")};
  for (int c = 0; c < 3; ++c) QCOMPARE(model->headerData(c, Qt::Horizontal).toString(), titles[c]);
  QCOMPARE(form.ListView1->columnWidth(0), 180);
  // The size column is as described, or wider where the font needs it to
  // show the largest size whole (largestSizeShownWhole).
  QVERIFY(form.ListView1->columnWidth(1) >= 100);
  QCOMPARE(form.ListView1->columnWidth(2), 130);
  QCOMPARE(form.ListView1->selectionMode(), QAbstractItemView::ExtendedSelection);
  QCOMPARE(form.ListView1->selectionBehavior(), QAbstractItemView::SelectRows);

  QVERIFY(form.findChildren<QFileDialog*>().isEmpty());
  QCOMPARE(form.OpenDialog1()->nameFilters(), QStringList{QStringLiteral("All Files (*)")});
  QCOMPARE(form.OpenDialog1()->fileMode(), QFileDialog::ExistingFiles);
  QCOMPARE(form.SaveDialog1()->nameFilters(), QStringList{QStringLiteral("Архив MAF (*.MAF)")});
  QCOMPARE(form.SaveDialog1()->acceptMode(), QFileDialog::AcceptSave);
  QVERIFY(form.SaveDialog1()->testOption(QFileDialog::DontUseNativeDialog));

  // Tab order: the four buttons, then the list.
  form.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&form));
  form.BitBtn1->setFocus();
  QTRY_COMPARE(QApplication::focusWidget(), form.BitBtn1);
  for (QWidget* next :
       {static_cast<QWidget*>(form.BitBtn2), static_cast<QWidget*>(form.BitBtn3),
        static_cast<QWidget*>(form.BitBtn4), static_cast<QWidget*>(form.ListView1)}) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), next);
  }

  // The button panel keeps to the right edge; the list takes up the change.
  form.resize(800, 400);
  QTRY_COMPARE(form.Panel1->geometry(), QRect(669, 0, 131, 400));
  QCOMPARE(form.ListView1->mapTo(&form, QPoint(0, 0)), QPoint(0, 0));
  QCOMPARE(form.ListView1->size(), QSize(669, 400));
}

// The path column takes up what the window grows by, so that more of each
// path shows; at the described size it is as described.
void PackerWindowTest::lastColumnGrowsWithWindow() {
  const int size_width = form_->ListView1->columnWidth(1);
  form_->resize(800, 400);
  QTRY_COMPARE(form_->ListView1->columnWidth(2), 130 + 800 - 561);
  QCOMPARE(form_->ListView1->columnWidth(0), 180);
  QCOMPARE(form_->ListView1->columnWidth(1), size_width);
  form_->resize(561, 244);
  QTRY_COMPARE(form_->ListView1->columnWidth(2), 130);
}

void PackerWindowTest::removeRows_data() {
  QTest::addColumn<QList<int>>("selected");
  QTest::addColumn<QList<int>>("kept");
  QTest::newRow("three of five") << QList<int>{0, 2, 4} << QList<int>{1, 3};
  QTest::newRow("all five") << QList<int>{0, 1, 2, 3, 4} << QList<int>{};
  QTest::newRow("nothing selected") << QList<int>{} << QList<int>{0, 1, 2, 3, 4};
}

void PackerWindowTest::removeRows() {
  QFETCH(QList<int>, selected);
  QFETCH(QList<int>, kept);
  QStringList paths;
  QStringList rows;
  for (int i = 0; i < 5; ++i) {
    const int size = 10 * (i + 1);
    paths << MakeFile(QStringLiteral("f%1.txt").arg(i), QByteArray(size, 'x'));
    rows << QStringLiteral("f%1.txt|%2 bytes|%3").arg(i).arg(size).arg(paths.back());
    QVERIFY(AddFile(paths.back()));
  }
  harness::SelectRows(form_->ListView1, selected);
  QCOMPARE(form_->ListView1->selectionModel()->selectedRows().size(), selected.size());

  QTest::mouseClick(form_->BitBtn2, Qt::LeftButton);
  QStringList kept_rows;
  QStringList kept_paths;
  for (const int i : kept) {
    kept_rows << rows[i];
    kept_paths << paths[i];
  }
  QCOMPARE(Rows(form_->ListView1), kept_rows);
  QCOMPARE(PathListTexts(), kept_paths);
  QCOMPARE(form_->RowCount(), kept.size());

  // The next file gets its own size and path on its own row.
  const QString added = MakeFile(QStringLiteral("new.txt"), QByteArray(77, 'n'));
  QVERIFY(AddFile(added));
  QCOMPARE(Rows(form_->ListView1), kept_rows << QStringLiteral("new.txt|77 bytes|") + added);
  QCOMPARE(PathListTexts(), kept_paths << added);
  QCOMPARE(form_->RowCount(), kept.size() + 1);
}

void PackerWindowTest::removeAllThenPackEmpty() {
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
    QVERIFY(AddFile(MakeFile(QString::fromLatin1(name), "abc")));
  }
  QVERIFY(Pack(QStringLiteral("full")));

  QTest::mouseClick(form_->BitBtn3, Qt::LeftButton);
  QCOMPARE(form_->ListView1->model()->rowCount(), 0);
  QCOMPARE(form_->RowCount(), 0);
  QVERIFY(form_->PathList().empty());

  QVERIFY(Pack(QStringLiteral("empty")));
  const QString archive = Path(QStringLiteral("empty.MAF"));
  QCOMPARE(FileBytes(archive), QByteArray(4, '\0'));
  QCOMPARE(packed_->count(), 2);
  QCOMPARE(packed_->at(1).at(0).toString(), archive);
}

void PackerWindowTest::sameFileTwice() {
  const QByteArray bytes("twice");
  const QString path = MakeFile(QStringLiteral("a.txt"), bytes);
  QVERIFY(AddFile(path));
  QVERIFY(AddFile(path));
  const QString row = QStringLiteral("a.txt|5 bytes|") + path;
  QCOMPARE(Rows(form_->ListView1), QStringList({row, row}));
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
}

void PackerWindowTest::archiveNames_data() {
  QTest::addColumn<QString>("existing");  // "name" a file there before, "name/" a folder
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("asked");    // the name the question names; empty: no question
  QTest::addColumn<bool>("replace");     // the answer to it
  QTest::addColumn<QString>("written");  // empty: nothing
  QTest::newRow("new name") << ""
                            << "photos"
                            << "" << false << "photos.MAF";
  QTest::newRow("name with the extension") << ""
                                           << "photos.MAF"
                                           << "" << false << "photos.MAF";
  QTest::newRow("extension in small letters") << ""
                                              << "photos.maf"
                                              << "" << false << "photos.maf";
  QTest::newRow("existing x.MAF chosen, replaced") << "x.MAF"
                                                   << "x.MAF"
                                                   << "x.MAF" << true << "x.MAF";
  QTest::newRow("existing y.MAF typed as y, replaced") << "y.MAF"
                                                       << "y"
                                                       << "y.MAF" << true << "y.MAF";
  QTest::newRow("existing z.MAF, kept") << "z.MAF"
                                        << "z"
                                        << "z.MAF" << false << "";
  QTest::newRow("a file without the extension is not the archive") << "w"
                                                                   << "w"
                                                                   << "" << false << "w.MAF";
}

void PackerWindowTest::archiveNames() {
  QFETCH(QString, existing);
  QFETCH(QString, typed);
  QFETCH(QString, asked);
  QFETCH(bool, replace);
  QFETCH(QString, written);
  const QByteArray old_bytes("not an archive");
  if (existing.endsWith(u'/')) {
    QVERIFY(QDir(dir_->path()).mkdir(existing.chopped(1)));
  } else if (!existing.isEmpty()) {
    QVERIFY(!MakeFile(existing, old_bytes).isEmpty());
  }
  const QString source = MakeFile(QStringLiteral("a.txt"), "abc");
  QVERIFY(AddFile(source));
  const QStringList files_before = Listing(dir_->path());

  auto box = ReadMessageBox(replace ? QMessageBox::Yes : QMessageBox::No);
  QSignalSpy finished(form_.get(), &TForm2::PackFinished);
  QFileDialog* dialog = nullptr;
  auto answered = AnswerFileDialog(
      Path(typed), [&](QFileDialog* shown) { dialog = shown; },
      [&] {
        // Declined, the dialog stays open for another name; it is cancelled.
        if (!asked.isEmpty() && !replace) {
          QTimer::singleShot(0, [&] {
            if (dialog->isVisible()) dialog->reject();
          });
        }
      });
  QTest::mouseClick(form_->BitBtn4, Qt::LeftButton);
  QVERIFY(answered->done);
  QCOMPARE(box->seen(), !asked.isEmpty());
  if (box->seen()) {
    QCOMPARE(box->text, QStringLiteral("Файл «%1» уже существует.\nЗаменить его?").arg(asked));
    QCOMPARE(box->buttons, QMessageBox::Yes | QMessageBox::No);
  }

  if (written.isEmpty()) {
    QVERIFY(!form_->Busy());
    QCOMPARE(finished.count(), 0);
    QCOMPARE(packed_->count(), 0);
    QCOMPARE(Listing(dir_->path()), files_before);
    QCOMPARE(FileBytes(Path(existing)), old_bytes);
    return;
  }
  QVERIFY(finished.count() == 1 || finished.wait(10000));
  QVERIFY2(box->seen() == !asked.isEmpty(), qPrintable(box->text));  // no failure either
  bool well_formed = false;
  const std::vector<Member> members = ReadArchiveFile(Path(written), &well_formed);
  QVERIFY(well_formed);
  QCOMPARE(members.size(), std::size_t{1});
  QCOMPARE(members[0].name, source);
  QCOMPARE(packed_->count(), 1);
  QCOMPARE(packed_->at(0).at(0).toString(), Path(written));
  QStringList expected_files = files_before;
  if (!expected_files.contains(written)) expected_files << written;
  expected_files.sort();
  QCOMPARE(Listing(dir_->path()), expected_files);
}

void PackerWindowTest::typedFolderOpens_data() {
  QTest::addColumn<QString>("folder");  // in the test's folder
  QTest::addColumn<QString>("typed");
  QTest::newRow("folder's name") << "photos"
                                 << "photos";
  QTest::newRow("folder's name with the extension") << "old.MAF"
                                                    << "old";
}

// The name of an existing folder typed in the save dialog turns its button
// into "Открыть", and Enter opens that folder, writing nothing; the name
// typed next there is the archive's.
void PackerWindowTest::typedFolderOpens() {
  QFETCH(QString, folder);
  QFETCH(QString, typed);
  QVERIFY(QDir(dir_->path()).mkdir(folder));
  QVERIFY(AddFile(MakeFile(QStringLiteral("a.txt"), "abc")));
  const QStringList files_before = Listing(dir_->path());
  QString button;
  QString entered;
  bool still_open = false;
  auto answered = harness::WhenModal<QFileDialog>([&](QFileDialog* dialog) {
    dialog->setDirectory(dir_->path());
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    dialog->activateWindow();
    QVERIFY(QTest::qWaitFor([&] { return QApplication::activeWindow() == dialog; }));
    edit->setFocus();
    QTest::keyClicks(edit, typed);
    auto* box = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    const auto button_text = [box] {
      return QString(box->button(QDialogButtonBox::Save) != nullptr
                         ? box->button(QDialogButtonBox::Save)->text()
                         : box->buttons().front()->text())
          .remove(u'&');
    };
    // The dialog reads the folder in the background; it names its button
    // after what the name typed is once it has.
    if (folder == typed) {
      // The button's text is checked below, whether or not it changed.
      static_cast<void>(
          QTest::qWaitFor([&] { return button_text() == QStringLiteral("Открыть"); }, 10000));
    }
    button = button_text();
    QTest::keyClick(edit, Qt::Key_Return);
    entered = dialog->directory().absolutePath();
    still_open = dialog->isVisible();
    QCOMPARE(Listing(dir_->path()), files_before);
    // The next name is the archive's, in that folder.
    QTest::keyClicks(edit, QStringLiteral("inside"));
    QTest::keyClick(edit, Qt::Key_Return);
  });
  QSignalSpy finished(form_.get(), &TForm2::PackFinished);
  QTest::mouseClick(form_->BitBtn4, Qt::LeftButton);
  QVERIFY(answered->done);
  // The dialog knows a folder only by the name typed.
  QCOMPARE(button, folder == typed ? QStringLiteral("Открыть") : QStringLiteral("Сохранить"));
  QVERIFY(still_open);
  QCOMPARE(entered, Path(folder));
  QVERIFY(finished.count() == 1 || finished.wait(10000));
  QCOMPARE(Listing(Path(folder)), QStringList{QStringLiteral("inside.MAF")});
  QVERIFY(QFileInfo(Path(typed + QStringLiteral(".MAF"))).isDir() == (folder != typed));
}

void PackerWindowTest::cancelledDialogs_data() {
  QTest::addColumn<bool>("pack");
  QTest::newRow("add") << false;
  QTest::newRow("pack") << true;
}

void PackerWindowTest::cancelledDialogs() {
  QFETCH(bool, pack);
  QVERIFY(AddFile(MakeFile(QStringLiteral("a.txt"), "abc")));
  const QStringList before = State();
  const QStringList files_before = Listing(dir_->path());

  auto cancelled = harness::CancelFileDialog();
  QTest::mouseClick(pack ? form_->BitBtn4 : form_->BitBtn1, Qt::LeftButton);
  QVERIFY(cancelled->done);
  QVERIFY(!form_->Busy());
  QCOMPARE(State(), before);
  QCOMPARE(Listing(dir_->path()), files_before);
  QCOMPARE(packed_->count(), 0);
}

void PackerWindowTest::failedAdd_data() {
  QTest::addColumn<qint64>("size");  // -1: the file is gone once chosen
  QTest::addColumn<QString>("message");
  QTest::newRow("file gone") << qint64{-1} << "Cannot open file \"%1\". No such file or directory.";
  QTest::newRow("2 GiB") << (qint64{1} << 31)
                         << "File \"%1\" is too large for a MAF archive (2 GiB or more)";
}

// A file that cannot be packed is refused when it is added, with the
// message a pack would give; nothing is added.
void PackerWindowTest::failedAdd() {
  QFETCH(qint64, size);
  QFETCH(QString, message);
  const QString path = MakeFile(QStringLiteral("a.bin"), "abc");
  if (size >= 0) QVERIFY(QFile::resize(path, size));  // sparse: nothing is written
  auto box = ReadMessageBox();
  auto answered = AnswerFileDialog(path, {}, [&] {
    if (size < 0) QFile::remove(path);
  });
  QTest::mouseClick(form_->BitBtn1, Qt::LeftButton);
  QVERIFY(answered->done);
  QTRY_VERIFY(box->seen());
  QCOMPARE(box->title, kBoxTitle);
  QCOMPARE(box->text, message.arg(path));
  QCOMPARE(box->icon, QMessageBox::Critical);
  QCOMPARE(form_->ListView1->model()->rowCount(), 0);
  QCOMPARE(form_->RowCount(), 0);
  QVERIFY(form_->PathList().empty());
}

void PackerWindowTest::refusedFilesLeaveOthers_data() {
  QTest::addColumn<QStringList>("chosen");  // "big": 2 GiB; "gone": removed once chosen
  QTest::addColumn<QStringList>("added");
  QTest::addColumn<QString>("text");  // %1: the test's folder
  QTest::addColumn<int>("reasons");   // lines of the box's informative text
  QTest::newRow("2 GiB among small files")
      << QStringList{"a.txt", "big", "c.txt"} << QStringList{"a.txt", "c.txt"}
      << "File \"%1/big\" is too large for a MAF archive (2 GiB or more)" << 0;
  QTest::newRow("two refused") << QStringList{"big", "a.txt", "gone"} << QStringList{"a.txt"}
                               << "Файлов не добавлено: 2." << 2;
}

// Files chosen together are added, in order, except those that cannot be
// packed, which are told of in one box.
void PackerWindowTest::refusedFilesLeaveOthers() {
  QFETCH(QStringList, chosen);
  QFETCH(QStringList, added);
  QFETCH(QString, text);
  QFETCH(int, reasons);
  QStringList typed;
  for (const QString& name : chosen) {
    const QString path = MakeFile(name, name.toLatin1());
    if (name == QStringLiteral("big")) QVERIFY(QFile::resize(path, qint64{1} << 31));
    typed << u'"' + name + u'"';
  }
  auto box = ReadMessageBox();
  auto answered = AnswerFileDialog(
      typed.join(u' '), [&](QFileDialog* dialog) { dialog->setDirectory(dir_->path()); },
      [&] { QFile::remove(Path(QStringLiteral("gone"))); });
  QTest::mouseClick(form_->BitBtn1, Qt::LeftButton);
  QVERIFY(answered->done);
  QTRY_VERIFY(box->seen());
  QCOMPARE(box->text, text.arg(dir_->path()));
  QCOMPARE(box->icon, QMessageBox::Critical);
  QCOMPARE(box->informative.isEmpty() ? 0 : box->informative.split(u'\n').size(), reasons);
  QStringList paths;
  for (const QString& name : added) paths << Path(name);
  QCOMPARE(PathListTexts(), paths);
  QCOMPARE(form_->RowCount(), added.size());
}

// The largest size a file to pack can have shows whole in its column.
void PackerWindowTest::largestSizeShownWhole() {
  const QString path = MakeFile(QStringLiteral("big.bin"), {});
  QVERIFY(QFile::resize(path, 0x7fffffff));
  QVERIFY(AddFile(path));
  const QModelIndex size = form_->ListView1->model()->index(0, 1);
  QCOMPARE(size.data().toString(), QStringLiteral("2147483647 bytes"));
  const int margin = form_->ListView1->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr,
                                                            form_->ListView1) +
                     1;
  const int needed =
      form_->ListView1->fontMetrics().horizontalAdvance(size.data().toString()) + 2 * margin;
  QVERIFY2(
      form_->ListView1->columnWidth(1) >= needed,
      qPrintable(
          QStringLiteral("column %1, text %2").arg(form_->ListView1->columnWidth(1)).arg(needed)));
  // The three columns still fit the list at the described size.
  QVERIFY(form_->ListView1->header()->length() <= form_->ListView1->viewport()->width());
}

// A path too long for its column loses its middle, not its file name, and
// shows whole as a tooltip.
void PackerWindowTest::longPathKeepsFileName() {
  const QString folder = QStringLiteral("a-rather-long-folder-name/and-another-one-below-it");
  QVERIFY(QDir(dir_->path()).mkpath(folder));
  const QString path = MakeFile(folder + QStringLiteral("/the-file.txt"), "abc");
  QVERIFY(AddFile(path));
  const QModelIndex cell = form_->ListView1->model()->index(0, 2);
  QCOMPARE(cell.data(Qt::ToolTipRole).toString(), path);
  QCOMPARE(form_->ListView1->textElideMode(), Qt::ElideMiddle);
  const QString shown = form_->ListView1->fontMetrics().elidedText(
      path, form_->ListView1->textElideMode(), form_->ListView1->columnWidth(2));
  QVERIFY(shown.size() < path.size());
  QVERIFY2(shown.endsWith(QStringLiteral("file.txt")), qPrintable(shown));
}

// A named pipe with nobody writing to it does not hang the add: it is
// measured as empty.
// A named pipe is refused at once, as packing would refuse it, instead of
// the window waiting in it.
void PackerWindowTest::namedPipeDoesNotBlock() {
  const QString fifo = Path(QStringLiteral("pipe.MAF"));
  QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  auto box = ReadMessageBox();
  auto answered = AnswerFileDialog(fifo);
  QTest::mouseClick(form_->BitBtn1, Qt::LeftButton);
  QVERIFY(answered->done);
  QTRY_VERIFY(box->seen());
  QCOMPARE(box->text, QStringLiteral("File \"%1\" is a named pipe, not a regular file; only "
                                     "regular files can be packed.")
                          .arg(fifo));
  QCOMPARE(form_->ListView1->model()->rowCount(), 0);
  QVERIFY(form_->PathList().empty());
}

void PackerWindowTest::failedPack_data() {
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

void PackerWindowTest::failedPack() {
  QFETCH(QString, chosen);
  QFETCH(bool, source_gone);
  QFETCH(QString, message);
  QFETCH(QString, informative);
  QVERIFY(AddFile(MakeFile(QStringLiteral("a.txt"), "abc")));
  QVERIFY(AddFile(MakeFile(QStringLiteral("b.txt"), "defg")));
  QVERIFY(Pack(QStringLiteral("first")));
  const QStringList before = State();
  if (source_gone) QVERIFY(QFile::remove(Path(QStringLiteral("b.txt"))));
  const QStringList files_before = Listing(dir_->path());

  auto box = ReadMessageBox();
  QVERIFY(Pack(chosen));
  QVERIFY(box->seen());
  QCOMPARE(box->title, kBoxTitle);
  QCOMPARE(box->text, message.replace(QStringLiteral("%1"), dir_->path()));
  QCOMPARE(box->informative, informative.replace(QStringLiteral("%1"), dir_->path()));
  QCOMPARE(box->icon, QMessageBox::Critical);

  QCOMPARE(packed_->count(), 1);  // the first pack only
  QCOMPARE(State(), before);
  QCOMPARE(Listing(dir_->path()), files_before);  // no archive, no temporary file
  QVERIFY(form_->BitBtn4->isEnabled());
}

// A path too long for its record is packed, and the pack says how it was
// stored.
void PackerWindowTest::shortenedNameReported() {
  QString folder;
  for (int i = 0; i < 5; ++i)
    folder += QStringLiteral("/a-folder-name-of-fifty-characters-to-make-it-long%1").arg(i);
  QVERIFY(QDir(dir_->path()).mkpath(folder.mid(1)));
  const QString path = MakeFile(folder.mid(1) + QStringLiteral("/the-file.txt"), "abc");
  QVERIFY(path.toUtf8().size() > 255);
  QVERIFY(AddFile(path));
  auto box = ReadMessageBox();
  QVERIFY(Pack(QStringLiteral("long")));
  QVERIFY(box->seen());
  QCOMPARE(box->title, kBoxTitle);
  QCOMPARE(box->icon, QMessageBox::Warning);
  QCOMPARE(box->text, QStringLiteral("Имена некоторых файлов сохранены в архиве сокращёнными."));
  const QString head =
      QStringLiteral("Name of \"%1\" is longer than 255 bytes; stored as \"").arg(path);
  QVERIFY2(box->informative.startsWith(head), qPrintable(box->informative));
  QVERIFY2(box->informative.endsWith(QStringLiteral("the-file.txt\"")),
           qPrintable(box->informative));
  QCOMPARE(packed_->count(), 1);
  bool well_formed = false;
  const auto members = ReadArchiveFile(Path(QStringLiteral("long.MAF")), &well_formed);
  QVERIFY(well_formed);
  QCOMPARE(members.size(), std::size_t{1});
  QVERIFY(members[0].name.endsWith(QStringLiteral("the-file.txt")));
  QCOMPARE(members[0].data, QByteArray("abc"));
}

void PackerWindowTest::editCaption_data() {
  QTest::addColumn<int>("column");
  QTest::addColumn<bool>("editable");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("refusal");  // the box's text; empty: taken
  QTest::newRow("caption") << 0 << true << "renamed" << QString();
  QTest::newRow("caption in Cyrillic") << 0 << true << "отчёт.txt" << QString();
  QTest::newRow("caption not in the code page")
      << 0 << true << "日本.txt"
      << "Name \"日本.txt\" has characters that windows-1251 cannot hold.";
  QTest::newRow("caption with a separator") << 0 << true << "sub\\x.txt"
                                            << "В имени файла не может быть знаков \\ / :";
  QTest::newRow("size") << 1 << false << QString() << QString();
  QTest::newRow("path") << 2 << false << QString() << QString();
}

// The caption is the name its file is stored under: edited, it is what the
// archive records in place of the file's own name, in the file's folder;
// the size text and the path read stay. A name the code page cannot hold,
// or one with a separator, is refused in a box.
void PackerWindowTest::editCaption() {
  QFETCH(int, column);
  QFETCH(bool, editable);
  QFETCH(QString, typed);
  QFETCH(QString, refusal);
  const QString path = MakeFile(QStringLiteral("a.txt"), "abc");
  QVERIFY(AddFile(path));
  QStringList expected = State();

  ui::ReportView* list = form_->ListView1;
  list->setCurrentIndex(list->model()->index(0, column));
  auto box = ReadMessageBox();
  QTest::keyClick(list, Qt::Key_F2);
  auto* editor = list->viewport()->findChild<QLineEdit*>();
  QCOMPARE(editor != nullptr, editable);
  const bool renamed = editable && refusal.isEmpty();
  if (editor != nullptr) {
    editor->setText(typed);
    QTest::keyClick(editor, Qt::Key_Return);
    if (renamed) {
      // Taken from the event loop, once the editor has closed.
      QTRY_COMPARE(list->model()->index(0, 0).data().toString(), typed);
      expected[1].replace(QStringLiteral("a.txt|"), typed + u'|');
    } else {
      QTRY_VERIFY(box->seen());
      QCOMPARE(box->text, refusal);
    }
  }
  QVERIFY(!box->seen() || !refusal.isEmpty());
  // Only the caption changes: the size text and the path to pack stay.
  QCOMPARE(State(), expected);

  // The archive records the file under the caption, in its own folder.
  QVERIFY(Pack(QStringLiteral("edited")));
  bool well_formed = false;
  const auto members = ReadArchiveFile(Path(QStringLiteral("edited.MAF")), &well_formed);
  QVERIFY(well_formed);
  QCOMPARE(members.size(), std::size_t{1});
  QCOMPARE(members[0].name, renamed ? dir_->path() + u'/' + typed : path);
  QCOMPARE(members[0].data, QByteArray("abc"));
}

void PackerWindowTest::newShowingKeepsRows() {
  const QStringList paths{MakeFile(QStringLiteral("a.txt"), "a"),
                          MakeFile(QStringLiteral("b.txt"), "bb")};
  for (const QString& path : paths) QVERIFY(AddFile(path));
  form_->close();
  QVERIFY(form_->isHidden());

  // Shown again, it still has both rows with their paths, and packs both.
  form_->show();
  QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
  QCOMPARE(Rows(form_->ListView1), QStringList({QStringLiteral("a.txt|1 bytes|") + paths[0],
                                                QStringLiteral("b.txt|2 bytes|") + paths[1]}));
  QCOMPARE(PathListTexts(), paths);
  QVERIFY(Pack(QStringLiteral("again")));
  bool well_formed = false;
  const auto members = ReadArchiveFile(Path(QStringLiteral("again.MAF")), &well_formed);
  QVERIFY(well_formed);
  QCOMPARE(members.size(), std::size_t{2});
  QCOMPARE(members[1].name, paths[1]);
  QCOMPARE(members[1].data, QByteArray("bb"));
}

void PackerWindowTest::cancelPack_data() {
  QTest::addColumn<bool>("close_window");
  QTest::newRow("cancel button") << false;
  QTest::newRow("window closed") << true;
}

// A pack is stopped by the progress dialog's cancel button, or by closing
// the packer window: then no archive and no temporary file is left, and
// nothing is announced; a closed window closes once the pack has stopped.
void PackerWindowTest::cancelPack() {
  QFETCH(bool, close_window);
  const QString large = MakeFile(QStringLiteral("a.txt"), "abc");
  QVERIFY(AddFile(large));
  QVERIFY(AddFile(MakeFile(QStringLiteral("b.txt"), "defg")));
  QVERIFY(Pack(QStringLiteral("first")));
  // The first source becomes large enough for the packer to be busy with it
  // when the test stops the pack.
  QVERIFY(QFile::resize(large, qint64{1} << 30));
  const QStringList files_before = Listing(dir_->path());

  auto box = ReadMessageBox();
  QSignalSpy finished(form_.get(), &TForm2::PackFinished);
  auto answered = AnswerFileDialog(Path(QStringLiteral("second")));
  QTest::mouseClick(form_->BitBtn4, Qt::LeftButton);
  QVERIFY(answered->done);
  QVERIFY(form_->Busy());
  for (QPushButton* button : {form_->BitBtn1, form_->BitBtn2, form_->BitBtn3, form_->BitBtn4}) {
    QVERIFY(!button->isEnabled());
  }
  auto* progress = form_->findChild<QProgressDialog*>();
  QVERIFY(progress != nullptr);
  // Nothing modal stands before the packer window, which the window system
  // would keep from closing.
  QVERIFY(QGuiApplication::modalWindow() == nullptr ||
          QGuiApplication::modalWindow() == form_->windowHandle());
  if (close_window) {
    form_->windowHandle()->close();
  } else {
    auto* cancel = progress->findChild<QPushButton*>();
    QVERIFY(cancel != nullptr);
    QCOMPARE(cancel->text(), QStringLiteral("Отмена"));
    QTest::mouseClick(cancel, Qt::LeftButton);
  }
  QVERIFY(finished.count() == 1 || finished.wait(20000));

  QVERIFY(!box->seen());
  QCOMPARE(Listing(dir_->path()), files_before);  // no archive, no temporary file
  QCOMPARE(packed_->count(), 1);                  // the first pack only
  QVERIFY(form_->findChild<QProgressDialog*>() == nullptr);
  QVERIFY(form_->BitBtn4->isEnabled());
  QCOMPARE(form_->isVisible(), !close_window);
  QCOMPARE(form_->RowCount(), 2);
}

// The progress dialog is wide enough for its whole title beside the title
// bar's icon and buttons.
void PackerWindowTest::progressTitleFits() {
  QVERIFY(AddFile(MakeFile(QStringLiteral("a.txt"), "abc")));
  QSignalSpy finished(form_.get(), &TForm2::PackFinished);
  auto answered = AnswerFileDialog(Path(QStringLiteral("title")));
  QTest::mouseClick(form_->BitBtn4, Qt::LeftButton);
  QVERIFY(answered->done);
  // The dialog lives until the pack's end is handled, from the event loop.
  auto* progress = form_->findChild<QProgressDialog*>();
  QVERIFY(progress != nullptr);
  QCOMPARE(progress->windowTitle(), form_->windowTitle());
  // An icon and three buttons of the title bar, each about a line high,
  // beside the title in the window's font.
  const QFontMetrics metrics(progress->font());
  const int needed = metrics.horizontalAdvance(progress->windowTitle()) + 4 * 2 * metrics.height();
  QVERIFY2(progress->minimumWidth() >= needed,
           qPrintable(QStringLiteral("%1 < %2").arg(progress->minimumWidth()).arg(needed)));
  QVERIFY(finished.count() == 1 || finished.wait(10000));
}

void PackerWindowTest::dropOnPacker_data() {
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
      << QStringList{"a.txt", "folder", "b.txt"} << copy_or_move << true
      << QStringList{"a.txt", "b.txt"} << "Cannot open file \"%1/folder\". Is a directory.";
  QTest::newRow("a file gone") << QStringList{"a.txt", "gone.txt"} << copy_or_move << true
                               << QStringList{"a.txt"}
                               << "Cannot open file \"%1/gone.txt\". No such file or directory.";
  QTest::newRow("a web address among files") << QStringList{"a.txt", "https://example.org/b.txt"}
                                             << copy_or_move << false << QStringList{} << QString();
  QTest::newRow("text") << QStringList{"text:a.txt"} << copy_or_move << false << QStringList{}
                        << QString();
  QTest::newRow("move only") << QStringList{"a.txt"} << int{Qt::MoveAction} << false
                             << QStringList{} << QString();
}

void PackerWindowTest::dropOnPacker() {
  QFETCH(QStringList, dragged);
  QFETCH(int, actions);
  QFETCH(bool, taken);
  QFETCH(QStringList, added);
  QFETCH(QString, message);
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
    QVERIFY(!MakeFile(QString::fromLatin1(name), name).isEmpty());
  }
  QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("folder")));
  // A row from before: dropped files come after it.
  const QString first = MakeFile(QStringLiteral("first.txt"), "1");
  QVERIFY(AddFile(first));

  auto box = ReadMessageBox();
  const auto data = harness::DragData(dragged, QDir(dir_->path()));
  QCOMPARE(harness::DragAndDrop(form_->ListView1->viewport(), *data, Qt::DropActions(actions)),
           taken);
  if (!message.isEmpty()) {
    QTRY_VERIFY(box->seen());
    QCOMPARE(box->title, kBoxTitle);
    QCOMPARE(box->text, message.arg(dir_->path()));
  }

  QStringList rows{QStringLiteral("first.txt|1 bytes|") + first};
  QStringList paths{first};
  for (const QString& name : added) {
    paths << Path(name);
    rows << QStringLiteral("%1|5 bytes|%2").arg(name, paths.back());
  }
  QCOMPARE(Rows(form_->ListView1), rows);
  QCOMPARE(PathListTexts(), paths);
  QCOMPARE(form_->RowCount(), rows.size());
  QVERIFY(!box->seen() || !message.isEmpty());
}

void PackerWindowTest::severalFilesInAddDialog() {
  QStringList paths;
  for (const char* name : {"c.txt", "a.txt", "b.txt"}) {
    paths << MakeFile(QString::fromLatin1(name), name);
  }
  // Picked in the dialog at once, in an order of the user's own.
  auto answered =
      AnswerFileDialog(QStringLiteral("\"c.txt\" \"a.txt\" \"b.txt\""),
                       [&](QFileDialog* dialog) { dialog->setDirectory(dir_->path()); });
  QTest::mouseClick(form_->BitBtn1, Qt::LeftButton);
  QVERIFY(answered->done);
  QCOMPARE(Rows(form_->ListView1), QStringList({QStringLiteral("c.txt|5 bytes|") + paths[0],
                                                QStringLiteral("a.txt|5 bytes|") + paths[1],
                                                QStringLiteral("b.txt|5 bytes|") + paths[2]}));
  QCOMPARE(PathListTexts(), paths);
  QCOMPARE(form_->RowCount(), 3);
}

void PackerWindowTest::completionGoesWithDialog_data() {
  QTest::addColumn<bool>("save");  // the save dialog; otherwise the add dialog
  QTest::addColumn<QString>("typed");
  QTest::newRow("add dialog") << false << "archive.txt";
  QTest::newRow("save dialog") << true << "arch";
}

// A name typed in a file dialog while its completion list shows, then
// Enter: the dialog does as asked and its list goes with it.
void PackerWindowTest::completionGoesWithDialog() {
  QFETCH(bool, save);
  QFETCH(QString, typed);
  const QString file = MakeFile(QStringLiteral("archive.txt"), "abc");
  MakeFile(QStringLiteral("archive.MAF"), "x");
  MakeFile(QStringLiteral("another.txt"), "y");
  if (save) QVERIFY(AddFile(file));
  auto listed = std::make_shared<bool>(false);
  QSignalSpy finished(form_.get(), &TForm2::PackFinished);
  auto typed_in = harness::TypeInFileDialog(dir_->path(), typed, listed);
  QTest::mouseClick(save ? form_->BitBtn4 : form_->BitBtn1, Qt::LeftButton);
  QVERIFY(typed_in->done);
  QVERIFY(*listed);
  if (save) {
    QVERIFY(finished.count() == 1 || finished.wait(10000));
    QVERIFY(QFileInfo::exists(Path(QStringLiteral("arch.MAF"))));
  } else {
    QCOMPARE(PathListTexts(), QStringList{file});
  }
  QCOMPARE(QApplication::activePopupWidget(), nullptr);
  for (const QCompleter* completer : form_->findChildren<QCompleter*>()) {
    QVERIFY(!completer->popup()->isVisible());
  }
}

// What a screen reader names each part of the window by: none is nameless.
void PackerWindowTest::accessibleNames() {
  for (QWidget* widget :
       {static_cast<QWidget*>(form_->ListView1), static_cast<QWidget*>(form_->BitBtn1),
        static_cast<QWidget*>(form_->BitBtn2), static_cast<QWidget*>(form_->BitBtn3),
        static_cast<QWidget*>(form_->BitBtn4)}) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible != nullptr);
    QVERIFY2(!accessible->text(QAccessible::Name).isEmpty(), widget->metaObject()->className());
  }
}

void PackerWindowTest::keys() {
  QStringList paths;
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
    paths << MakeFile(QString::fromLatin1(name), name);
  }

  // Insert and Ctrl+O add files.
  auto answered = AnswerFileDialog(paths[0]);
  QVERIFY(harness::PressIn(form_.get(), form_.get(), Qt::Key_Insert));
  QVERIFY(answered->done);
  answered = AnswerFileDialog(QStringLiteral("\"%1\" \"%2\"").arg(paths[1], paths[2]));
  QVERIFY(harness::PressIn(form_.get(), form_.get(), Qt::Key_O, Qt::ControlModifier));
  QVERIFY(answered->done);
  QCOMPARE(PathListTexts(), paths);

  // Delete removes the selected rows, with the focus on the list.
  form_->ListView1->setFocus();
  auto* selection = form_->ListView1->selectionModel();
  const QAbstractItemModel* model = form_->ListView1->model();
  selection->select(model->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  selection->select(model->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  QVERIFY(harness::PressIn(form_.get(), form_->ListView1, Qt::Key_Delete));
  QCOMPARE(Rows(form_->ListView1), QStringList{QStringLiteral("b.txt|5 bytes|") + paths[1]});
  QCOMPARE(PathListTexts(), QStringList{paths[1]});
  QCOMPARE(form_->RowCount(), 1);

  // Ctrl+S packs.
  QSignalSpy finished(form_.get(), &TForm2::PackFinished);
  answered = AnswerFileDialog(Path(QStringLiteral("keys")));
  QVERIFY(harness::PressIn(form_.get(), form_.get(), Qt::Key_S, Qt::ControlModifier));
  QVERIFY(answered->done);
  QVERIFY(finished.count() == 1 || finished.wait(10000));
  bool well_formed = false;
  const auto members = ReadArchiveFile(Path(QStringLiteral("keys.MAF")), &well_formed);
  QVERIFY(well_formed);
  QCOMPARE(members.size(), std::size_t{1});
  QCOMPARE(members[0].data, QByteArray("b.txt"));

  // Ctrl+Q asks to end the program.
  QSignalSpy quit(form_.get(), &TForm2::QuitRequested);
  QVERIFY(harness::PressIn(form_.get(), form_.get(), Qt::Key_Q, Qt::ControlModifier));
  QCOMPARE(quit.count(), 1);

  const struct {
    QPushButton* button;
    QString tip;
  } tips[] = {{form_->BitBtn1, QStringLiteral("Добавить файлы в список (Ins, Ctrl+O)")},
              {form_->BitBtn2, QStringLiteral("Удалить выбранные файлы из списка (Del)")},
              {form_->BitBtn3, QStringLiteral("Удалить все файлы из списка")},
              {form_->BitBtn4, QStringLiteral("Запаковать файлы списка в архив (Ctrl+S)")}};
  for (const auto& expected : tips) QCOMPARE(expected.button->toolTip(), expected.tip);
}

bool PackerWindowTest::Append() {
  // No name is asked for: a file dialog that comes up is refused.
  auto dialog = harness::CancelFileDialog();
  QSignalSpy finished(form_.get(), &TForm2::PackFinished);
  QTest::mouseClick(form_->BitBtn4, Qt::LeftButton);
  const bool ended = finished.count() == 1 || finished.wait(10000);
  dialog->active = false;
  return ended && !dialog->done;
}

// Shown for an archive, the window names it, and its pack command appends
// the files listed to it, their names in the archive's code page, the old
// members left as they were; it then empties its list and closes.
void PackerWindowTest::appendToArchive() {
  const QString archive =
      MakeFile(QStringLiteral("old.MAF"), harness::ArchiveOf({"C:\\a.txt"}, {"aaa"}));
  const QByteArray old_bytes = FileBytes(archive);
  QSignalSpy appended(form_.get(), &TForm2::Appended);
  form_->AppendTo(archive, maf::CodePage(1252));
  QCOMPARE(form_->windowTitle(), QStringLiteral("Добавление файлов в архив old.MAF"));
  QCOMPARE(form_->BitBtn4->toolTip(),
           QStringLiteral("Добавить файлы списка в архив old.MAF (Ctrl+S)"));
  QCOMPARE(form_->BitBtn4->text(), QStringLiteral("Добавить"));
  const QString first = MakeFile(QStringLiteral("Café.txt"), "first");
  const QString second = MakeFile(QStringLiteral("b.txt"), "second!");
  QVERIFY(AddFile(first));
  QVERIFY(AddFile(second));

  QVERIFY(Append());
  QCOMPARE(appended.count(), 1);
  QCOMPARE(appended.front().front().toString(), archive);
  QCOMPARE(packed_->count(), 0);
  QVERIFY(form_->isHidden());
  QCOMPARE(form_->RowCount(), 0);

  const QByteArray bytes = FileBytes(archive);
  QCOMPARE(bytes.size(), old_bytes.size() + 2 * 280 + 5 + 7);
  QCOMPARE(bytes.left(4), QByteArray("\3\0\0\0", 4));
  // The old record, its offset moved past the longer directory, and its data.
  QCOMPARE(bytes.mid(4, 256), old_bytes.mid(4, 256));
  QCOMPARE(bytes.mid(4 + 3 * 280, 3), QByteArray("aaa"));
  QCOMPARE(bytes.right(12), QByteArray("firstsecond!"));
  const std::string stored = maf::EncodeName(first.toStdU16String(), maf::CodePage(1252));
  QCOMPARE(bytes.mid(4 + 280, 1 + static_cast<qsizetype>(stored.size())),
           char(stored.size()) + QByteArray::fromStdString(stored));

  // Back to packing into a new archive.
  form_->PackNew();
  QCOMPARE(form_->windowTitle(), QStringLiteral("Добавление файлов в архив"));
  QCOMPARE(form_->BitBtn4->toolTip(), QStringLiteral("Запаковать файлы списка в архив (Ctrl+S)"));
  QCOMPARE(form_->BitBtn4->text(), QStringLiteral("Запаковать"));
  form_->show();
  QVERIFY(AddFile(second));
  QVERIFY(Pack(QStringLiteral("new")));
  QCOMPARE(packed_->count(), 1);
  QCOMPARE(FileBytes(archive), bytes);
  QVERIFY(form_->isVisible());
}

// While files are added to an archive, the progress dialog says which of
// the archive's members it copies, and which file it packs.
void PackerWindowTest::appendNamesWhatItCopies() {
  ui::Job::report_interval = std::chrono::milliseconds(0);  // every step shown
  const auto restore =
      qScopeGuard([] { ui::Job::report_interval = std::chrono::milliseconds(40); });
  const QString archive =
      MakeFile(QStringLiteral("old.MAF"),
               harness::ArchiveOf({"C:\\data\\part1.bin", "C:\\data\\part2.bin"}, {"111", "2222"}));
  form_->AppendTo(archive, maf::CodePage::Default());
  QVERIFY(AddFile(MakeFile(QStringLiteral("new.txt"), "new")));
  QStringList texts;
  connect(form_.get(), &TForm2::ProgressTextChanged, form_.get(),
          [&](const QString& text) { texts << text; });
  QVERIFY(Append());
  // The members lie back to back and are copied in one go, named by the
  // first.
  QCOMPARE(texts, QStringList({QStringLiteral("Копируется файл архива - part1.bin"),
                               QStringLiteral("Упаковывается файл - new.txt")}));
}

void PackerWindowTest::failedAppend_data() {
  QTest::addColumn<bool>("source_gone");
  QTest::addColumn<QByteArray>("replaced_by");  // what the archive becomes; "-": gone
  QTest::addColumn<QString>("message");         // %1: the test's folder
  QTest::addColumn<QString>("informative");
  QTest::newRow("source gone") << true << QByteArray() << "The specified file was not found."
                               << "%1/b.txt";
  QTest::newRow("archive replaced by something unreadable")
      << false << QByteArray("ab")
      << "Archive \"%1/old.MAF\" is damaged: it is shorter than 4 bytes." << QString();
  QTest::newRow("archive gone") << false << QByteArray("-")
                                << "Cannot open file \"%1/old.MAF\". No such file or directory."
                                << QString();
}

// An append that fails shows the error and leaves the archive as it was,
// and the window open with its list.
void PackerWindowTest::failedAppend() {
  QFETCH(bool, source_gone);
  QFETCH(QByteArray, replaced_by);
  QFETCH(QString, message);
  QFETCH(QString, informative);
  const QString archive =
      MakeFile(QStringLiteral("old.MAF"), harness::ArchiveOf({"C:\\a.txt"}, {"aaa"}));
  QSignalSpy appended(form_.get(), &TForm2::Appended);
  form_->AppendTo(archive, maf::CodePage::Default());
  QVERIFY(AddFile(MakeFile(QStringLiteral("b.txt"), "bbb")));
  if (source_gone) QVERIFY(QFile::remove(Path(QStringLiteral("b.txt"))));
  if (replaced_by == "-") {
    QVERIFY(QFile::remove(archive));
  } else if (!replaced_by.isEmpty()) {
    QVERIFY(!MakeFile(QStringLiteral("old.MAF"), replaced_by).isEmpty());
  }
  const QStringList before = State();
  const QStringList files_before = Listing(dir_->path());
  const QByteArray bytes_before = FileBytes(archive);

  auto box = ReadMessageBox();
  QVERIFY(Append());
  QVERIFY(box->seen());
  QCOMPARE(box->title, kBoxTitle);
  QCOMPARE(box->icon, QMessageBox::Critical);
  QCOMPARE(box->text, message.arg(dir_->path()));
  QCOMPARE(box->informative, informative.replace(QStringLiteral("%1"), dir_->path()));
  QCOMPARE(appended.count(), 0);
  QCOMPARE(FileBytes(archive), bytes_before);
  QCOMPARE(Listing(dir_->path()), files_before);  // no temporary file left
  QCOMPARE(State(), before);
  QVERIFY(form_->isVisible());
  QCOMPARE(form_->windowTitle(), QStringLiteral("Добавление файлов в архив old.MAF"));
}

QUORVEL_WINDOW_TEST_MAIN(PackerWindowTest)
#include "packer_window_test.moc"
