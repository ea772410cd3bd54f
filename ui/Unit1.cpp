#include "Unit1.h"

#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Unit2.h"
#include "codepage.h"
#include "dropped_files.h"
#include "error_box.h"
#include "errors.h"
#include "extract.h"
#include "form_look.h"
#include "qt_text.h"
#include "reader.h"

namespace unit1 {

std::filesystem::path ArchiveName;
TForm1* Form1 = nullptr;

namespace {

constexpr QSize kPictureSize(48, 36);

// `picture` drawn as large as the toolbar's pictures are meant to be, since
// the style's own pictures are small.
QIcon ToolbarIcon(const QIcon& picture, const QIcon& overlay = {}) {
  QPixmap canvas(kPictureSize);
  canvas.fill(Qt::transparent);
  QPainter painter(&canvas);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawPixmap(QRect(6, 0, 36, 36), picture.pixmap(32, 32));
  if (!overlay.isNull()) painter.drawPixmap(QRect(26, 18, 18, 18), overlay.pixmap(18, 18));
  return QIcon(canvas);
}

// The desktop's icon `name`, or where it has no icon theme a picture from
// the style.
QIcon ThemeIcon(const QWidget* widget, const char* name, QStyle::StandardPixmap fallback) {
  return QIcon::fromTheme(QString::fromLatin1(name),
                          ToolbarIcon(widget->style()->standardIcon(fallback)));
}

// Where the desktop has no icon theme: a page with a plus sign.
QIcon AddFilesFallbackIcon(const QWidget* widget) {
  QPixmap plus(18, 18);
  plus.fill(Qt::transparent);
  QPainter painter(&plus);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(0x2e, 0x8b, 0x32), 4, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(QPointF(9, 2), QPointF(9, 16));
  painter.drawLine(QPointF(2, 9), QPointF(16, 9));
  painter.end();
  return ToolbarIcon(widget->style()->standardIcon(QStyle::SP_FileIcon), QIcon(plus));
}

QToolButton* AddToolButton(QToolBar* bar, QAction* action) {
  auto* button = new QToolButton(bar);
  button->setDefaultAction(action);
  button->setToolButtonStyle(Qt::ToolButtonIconOnly);
  button->setIconSize(kPictureSize);
  button->setFixedSize(57, 42);
  button->setAutoRaise(true);
  bar->addWidget(button);
  return button;
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
  Form1 = this;
  setWindowTitle(QStringLiteral("Quorvel"));
  ui::ApplyFormLook(this, QSize(483, 367));

  Panel2 = new QWidget(this);
  setCentralWidget(Panel2);
  auto* layout = new QVBoxLayout(Panel2);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  add_files_action_ =
      new QAction(QIcon::fromTheme(QStringLiteral("list-add"), AddFilesFallbackIcon(this)),
                  QStringLiteral("Добавить файлы"), this);
  add_files_action_->setShortcut(QKeySequence::New);
  add_files_action_->setToolTip(
      ui::WithShortcut(QStringLiteral("Добавить файлы в новый архив"), add_files_action_));
  connect(add_files_action_, &QAction::triggered, this, &TForm1::ToolButton2Click);

  open_action_ = new QAction(ThemeIcon(this, "document-open", QStyle::SP_DialogOpenButton),
                             QStringLiteral("Открыть архив"), this);
  open_action_->setShortcut(QKeySequence::Open);
  open_action_->setToolTip(ui::WithShortcut(QStringLiteral("Открыть архив"), open_action_));
  connect(open_action_, &QAction::triggered, this, &TForm1::ToolButton4Click);

  extract_icon_ = ThemeIcon(this, "archive-extract", QStyle::SP_ArrowDown);
  stop_icon_ = ThemeIcon(this, "process-stop", QStyle::SP_BrowserStop);
  extract_action_ = new QAction(extract_icon_, QString(), this);
  extract_action_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
  connect(extract_action_, &QAction::triggered, this, &TForm1::ToolButton6Click);

  ToolBar1 = new QToolBar(Panel2);
  ToolBar1->setMovable(false);
  ToolBar1->setFloatable(false);
  ToolBar1->setFixedHeight(42);
  ToolBar1->setIconSize(kPictureSize);
  ToolBar1->setStyleSheet(
      QStringLiteral("QToolBar { border: 0px; padding: 0px; spacing: 0px; } "
                     "QToolBar::separator { width: 8px; }"));
  ToolBar1->addSeparator();
  ToolButton2 = AddToolButton(ToolBar1, add_files_action_);
  ToolButton4 = AddToolButton(ToolBar1, open_action_);
  ToolBar1->addSeparator();
  ToolBar1->addSeparator();
  ToolButton6 = AddToolButton(ToolBar1, extract_action_);
  ToolBar1->addSeparator();
  layout->addWidget(ToolBar1);

  ListView1 = new ui::ReportListView(
      {{QStringLiteral("Имя файла"), 250}, {QStringLiteral("Размер файла"), 200}},
      QAbstractItemView::SingleSelection, Panel2);
  ListView1->SetSortable(/*numeric_column=*/1);
  layout->addWidget(ListView1, 1);

  StatusBar1 = new QStatusBar(Panel2);
  StatusBar1->setFixedHeight(19);
  status_panel_ = new QLabel(StatusBar1);
  StatusBar1->addWidget(status_panel_, 1);
  layout->addWidget(StatusBar1);

  // Lies over the status bar at a fixed place in the panel; not part of the
  // layout, so resizing leaves it where it is.
  ProgressBar1 = new QProgressBar(Panel2);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);
  ProgressBar1->setGeometry(330, 350, 150, 15);
  ProgressBar1->raise();

  OpenDialog1 = new QFileDialog(this, QStringLiteral("Открыть архив"));
  OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
  OpenDialog1->setOption(QFileDialog::DontUseNativeDialog);
  OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
  OpenDialog1->setFileMode(QFileDialog::ExistingFile);
  OpenDialog1->setNameFilter(QStringLiteral("Архив MAF (*.MAF)"));

  setAcceptDrops(true);
  FormCreate();
}

TForm1::~TForm1() {
  if (Form1 == this) Form1 = nullptr;
}

QString TForm1::StatusText() const { return status_panel_->text(); }

void TForm1::FormCreate() {
  // The window starts with no archive open.
  LtvIndex = 0;
  ArchiveName.clear();
  maf::FileTable.clear();
  maf::FileCount = 0;
  UpdateActions();
}

void TForm1::ToolButton2Click() {
  ui::Guarded([] {
    if (unit2::Form2 != nullptr) unit2::Form2->exec();
  });
}

void TForm1::ToolButton4Click() {
  ui::Guarded([this] {
    if (Busy()) return;
    if (OpenDialog1->exec() != QDialog::Accepted) return;
    OpenArchive(ui::TextPath(OpenDialog1->selectedFiles().value(0)));
  });
}

void TForm1::OpenStartArchive(const QStringList& arguments) {
  if (arguments.size() < 2) return;
  ui::Guarded([&] { OpenArchive(ui::TextPath(arguments[1])); });
}

void TForm1::OpenArchive(const std::filesystem::path& path) {
  // The archive open so far is closed first: a failed open leaves none.
  ListView1->RemoveAllRows();
  ArchiveName.clear();
  UpdateActions();
  maf::ReadArchive(path);
  ArchiveName = path;
  FillList();
  UpdateActions();
}

void TForm1::ToolButton6Click() {
  ui::Guarded([this] {
    if (Busy()) {
      worker_.Cancel();
    } else if (!ArchiveName.empty()) {
      Extract();
    }
  });
}

void TForm1::ShowPackedArchive(const std::filesystem::path& archive) {
  maf::FileSource source(archive);
  std::vector<maf::TFileNfo> entries = maf::ReadDirectory(source, archive);
  maf::FileTable = std::move(entries);
  maf::FileCount = static_cast<std::int32_t>(maf::FileTable.size());
  ArchiveName = archive;
  FillList();
  LtvIndex = ListView1->topLevelItemCount();
  UpdateActions();
}

void TForm1::Extract() {
  QFileDialog dialog(this, QStringLiteral("Извлечь файлы в папку"),
                     ui::PathText(ArchiveName.parent_path()));
  dialog.setObjectName(QStringLiteral("ExtractDialog"));
  dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::Directory);
  if (dialog.exec() != QDialog::Accepted) return;
  const std::filesystem::path destination = ui::TextPath(dialog.selectedFiles().value(0));

  QStringList names;
  for (const maf::TFileNfo& entry : maf::FileTable) {
    names << ui::DisplayNameText(maf::DecodeName(entry.fn));
  }
  // An empty archive gets a range of one rather than Qt's busy indicator.
  ProgressBar1->setRange(0, std::max(static_cast<int>(names.size()), 1));
  ProgressBar1->setValue(0);

  worker_.Start(
      [this, archive = ArchiveName, destination, names](ui::Worker& worker) {
        const std::filesystem::path folder = maf::CreateUniqueFolder(
            destination, maf::Utf16ToUtf8(maf::PathToUtf16(archive.stem())));
        // Each member is named in the status bar before its turn, so that
        // a member that fails is the one shown.
        qsizetype written = 0;
        const auto announce = [&] {
          if (written < names.size()) {
            worker.Report([this, text = QString::fromUtf16(kExtractingText) + names[written]] {
              status_panel_->setText(text);
            });
          }
        };
        announce();
        maf::ExtractArchive(
            archive, folder,
            [&](std::uint64_t, std::uint64_t, std::string_view) { return !worker.cancelled(); },
            [&](const std::filesystem::path&) {
              const int done = static_cast<int>(++written);
              worker.Report([this, done] { ProgressBar1->setValue(done); });
              announce();
            });
      },
      [this](std::exception_ptr failure) { FinishExtract(std::move(failure)); });
  UpdateActions();
}

void TForm1::FinishExtract(std::exception_ptr failure) {
  UpdateActions();
  ui::Guarded([&] {
    try {
      if (failure) std::rethrow_exception(failure);
      ProgressBar1->setValue(ProgressBar1->maximum());
      status_panel_->setText(QString::fromUtf16(kDoneText));
    } catch (const maf::Cancelled&) {
      status_panel_->setText(QString::fromUtf16(kStoppedText));
    }
  });
  emit ExtractFinished();
  if (close_when_idle_) close();
}

void TForm1::FillList() {
  // Directory order, whatever order the user had sorted the list in before.
  ListView1->RemoveAllRows();
  QList<QStringList> rows;
  rows.reserve(static_cast<qsizetype>(maf::FileTable.size()));
  for (const maf::TFileNfo& entry : maf::FileTable) {
    rows.append({ui::DisplayNameText(maf::DecodeName(entry.fn)), ui::SizeText(entry.size)});
  }
  ListView1->AddRows(rows);
}

void TForm1::UpdateActions() {
  const bool busy = Busy();
  add_files_action_->setEnabled(!busy);
  open_action_->setEnabled(!busy);
  extract_action_->setEnabled(busy || !ArchiveName.empty());
  extract_action_->setIcon(busy ? stop_icon_ : extract_icon_);
  extract_action_->setText(busy ? QStringLiteral("Остановить извлечение")
                                : QStringLiteral("Извлечь файлы"));
  extract_action_->setToolTip(ui::WithShortcut(extract_action_->text(), extract_action_));
}

QString TForm1::DroppedArchive(const QDropEvent* event) const {
  // One archive at a time: the window shows one.
  const QStringList files = ui::DroppedFiles(event->mimeData());
  if (Busy() || files.size() != 1 || !files[0].endsWith(u".maf", Qt::CaseInsensitive)) return {};
  return files[0];
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) { dragMoveEvent(event); }

void TForm1::dragMoveEvent(QDragMoveEvent* event) {
  if (DroppedArchive(event).isEmpty()) {
    event->ignore();
    return;
  }
  ui::AcceptAsCopy(event);
}

void TForm1::dropEvent(QDropEvent* event) {
  const QString archive = DroppedArchive(event);
  if (archive.isEmpty() || !ui::AcceptAsCopy(event)) {
    event->ignore();
    return;
  }
  // Opened once the drop is over: a message box inside it would keep the
  // program the file came from waiting for the drop to end.
  QMetaObject::invokeMethod(
      this,
      [this, archive] {
        if (!Busy()) ui::Guarded([&] { OpenArchive(ui::TextPath(archive)); });
      },
      Qt::QueuedConnection);
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (Busy()) {
    // The window closes once the member in hand has been cleaned up.
    close_when_idle_ = true;
    worker_.Cancel();
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
}

}  // namespace unit1
