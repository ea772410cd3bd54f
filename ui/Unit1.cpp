#include "Unit1.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QStatusBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "about_box.h"
#include "app/texts.h"
#include "archive_properties.h"
#include "code_page_text.h"
#include "completion_popup.h"
#include "desktop.h"
#include "dropped_files.h"
#include "error_box.h"
#include "form_look.h"
#include "jobs.h"
#include "maf/check.h"
#include "maf/codepage.h"
#include "maf/edit.h"
#include "maf/errors.h"
#include "maf/extract.h"
#include "maf/reader.h"
#include "maf/survey.h"
#include "qt_text.h"
#include "recent_archives.h"
#include "settings.h"
#include "translation.h"
#include "window_memory.h"

namespace unit1 {

std::filesystem::path ArchiveName;
TForm1* Form1 = nullptr;

QString FilesText(std::int64_t count) {
  // The word's form for the number comes from the catalogue, Russian's too.
  const int n = static_cast<int>(count);
  return QCoreApplication::translate("unit1", "%n файл(ов)", nullptr, n);
}

namespace {

constexpr QSize kPictureSize(48, 36);
constexpr int kProgressSteps = 1000;
// The progress bar's place at the described size: it keeps its distance
// from the bottom-right corner.
constexpr QRect kProgressBarPlace(330, 350, 150, 15);
// Faults listed in the test's message box; the rest are in its details.
constexpr int kFaultsShown = 10;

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
  // A button that shows only a picture is named by its command, also while
  // the command's text changes (the extract button's does).
  const auto name = [button, action] {
    button->setAccessibleName(QString(action->text()).remove(u'&'));
  };
  name();
  QObject::connect(action, &QAction::changed, button, name);
  bar->addWidget(button);
  return button;
}

QAction* MakeAction(QObject* parent, const QString& text, const QKeySequence& keys = {}) {
  auto* action = new QAction(text, parent);
  action->setShortcut(keys);
  action->setToolTip(ui::WithShortcut(text, action));
  return action;
}

constexpr char16_t kDamagedTip[] = u"Архив повреждён: изменять его нельзя";

QAction* MakeSeparator(QObject* parent) {
  auto* separator = new QAction(parent);
  separator->setSeparator(true);
  return separator;
}

}  // namespace

TForm1::TForm1(QWidget* parent)
    : QMainWindow(parent),
      model_(new ui::ArchiveModel(this)),
      proxy_(new ui::ArchiveSortProxy(this)) {
  Form1 = this;
  setWindowTitle(QStringLiteral("Quorvel"));
  ui::ApplyFormLook(this, kClientSize);

  Panel2 = new QWidget(this);
  setCentralWidget(Panel2);
  auto* layout = new QVBoxLayout(Panel2);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  add_files_action_ =
      new QAction(QIcon::fromTheme(QStringLiteral("list-add"), AddFilesFallbackIcon(this)),
                  tr("Добавить файлы"), this);
  add_files_action_->setShortcut(QKeySequence::New);
  add_files_action_->setToolTip(
      ui::WithShortcut(ui::Translated("unit1::TForm1", app::kAddFilesTip), add_files_action_));
  connect(add_files_action_, &QAction::triggered, this, &TForm1::ToolButton2Click);

  open_action_ = new QAction(ThemeIcon(this, "document-open", QStyle::SP_DialogOpenButton),
                             ui::Translated("unit1::TForm1", app::kOpenArchiveText), this);
  open_action_->setShortcut(QKeySequence::Open);
  open_action_->setToolTip(
      ui::WithShortcut(ui::Translated("unit1::TForm1", app::kOpenArchiveText), open_action_));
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
  FilterBar1 = new ui::FilterBar(Panel2);
  layout->addWidget(FilterBar1);

  proxy_->setSourceModel(model_);
  ListView1 = new ui::ReportView(QAbstractItemView::ExtendedSelection, Panel2);
  ListView1->setModel(proxy_);
  ListView1->setAccessibleName(tr("Файлы архива"));
  // The described two columns, then where each member was stored.
  ListView1->SetColumnWidths({250, 200, 200});
  // Names, not sizes, need the room a larger window gives.
  ListView1->SetGrowingColumn(ui::ArchiveModel::kName);
  ListView1->SetSortable();
  // Members are dragged out as copies extracted for the drag.
  ListView1->setDragDropMode(QAbstractItemView::DragOnly);
  ListView1->setDefaultDropAction(Qt::CopyAction);
  model_->SetDragFiles(
      [this](const std::vector<std::size_t>& members) { return DragFiles(members); });
  // An edited caption renames its member, once the editor has closed.
  connect(model_, &ui::ArchiveModel::RenameRequested, this, &TForm1::RenameMember,
          Qt::QueuedConnection);
  // Enter or a double click opens a member.
  connect(ListView1, &QAbstractItemView::activated, this, &TForm1::OpenMember);
  connect(ListView1->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    UpdateActions();
    ShowExtractionChoice();
  });
  layout->addWidget(ListView1, 1);
  auto* filter_action = MakeAction(this, tr("Фильтр"), QKeySequence::Find);
  connect(filter_action, &QAction::triggered, FilterBar1, &ui::FilterBar::Start);
  addAction(filter_action);
  connect(FilterBar1, &ui::FilterBar::TextChanged, this, &TForm1::Filter);
  connect(FilterBar1, &ui::FilterBar::Escaped, this, [this] { FilterBar1->Stop(ListView1); });

  // The commands beyond the toolbar's: in the list's context menu, and on
  // keys. Each entry of the menu has a letter of its own.
  open_member_action_ = MakeAction(this, tr("&Открыть"));
  connect(open_member_action_, &QAction::triggered, this,
          [this] { OpenMember(ListView1->currentIndex()); });
  open_folder_action_ = MakeAction(this, tr("Открыть &папку с извлечёнными файлами"));
  connect(open_folder_action_, &QAction::triggered, this, &TForm1::OpenExtractedFolder);
  test_action_ = MakeAction(this, tr("Проверить &архив"), QKeySequence(Qt::CTRL | Qt::Key_T));
  connect(test_action_, &QAction::triggered, this, &TForm1::TestArchive);
  auto* quit_action = MakeAction(this, ui::Translated("unit1::TForm1", app::kQuitText),
                                 QKeySequence(Qt::CTRL | Qt::Key_Q));
  connect(quit_action, &QAction::triggered, this, &QWidget::close);
  addActions({test_action_, quit_action});
  // Changing the open archive in place: adding goes through the packer window.
  add_to_archive_action_ = MakeAction(this, tr("&Добавить файлы в этот архив"));
  connect(add_to_archive_action_, &QAction::triggered, this, [this] {
    if (!Busy() && !ArchiveName.empty() && !model_->Damaged()) {
      emit AddToArchiveRequested(ui::PathText(ArchiveName), CodePage());
    }
  });
  delete_action_ = MakeAction(this, tr("&Удалить из архива"), QKeySequence::Delete);
  // Only in the list: a caption being edited keeps Delete for itself.
  delete_action_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  connect(delete_action_, &QAction::triggered, this, &TForm1::DeleteSelected);
  rename_action_ = MakeAction(this, tr("П&ереименовать"), QKeySequence(Qt::Key_F2));
  rename_action_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  connect(rename_action_, &QAction::triggered, this, [this] {
    const QModelIndex current = ListView1->currentIndex();
    if (current.isValid()) ListView1->edit(current.siblingAtColumn(ui::ArchiveModel::kName));
  });
  MakeCodePageMenu();
  MakeSortMenu();
  ListView1->addActions({open_member_action_, extract_action_, open_folder_action_,
                         MakeSeparator(this), add_to_archive_action_, delete_action_,
                         rename_action_, MakeSeparator(this), code_page_action_, sort_action_,
                         MakeSeparator(this), test_action_});
  // The menu shows why an entry cannot be chosen now, as its tooltip.
  list_menu_ = new QMenu(this);
  list_menu_->setToolTipsVisible(true);
  list_menu_->addActions(ListView1->actions());
  ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(ListView1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { list_menu_->exec(ListView1->viewport()->mapToGlobal(at)); });
  // The archives opened last: under the open button's arrow (a click on the
  // button itself still asks for a file), and in the list's menu.
  recent_menu_ = new ui::RecentArchivesMenu(this);
  connect(recent_menu_, &ui::RecentArchivesMenu::ArchiveChosen, this, &TForm1::OpenRecentArchive);
  ToolButton4->setMenu(recent_menu_);
  ToolButton4->setPopupMode(QToolButton::MenuButtonPopup);
  // What the open archive is, and what the program is (F1 anywhere in the
  // window).
  properties_action_ = MakeAction(this, tr("С&войства архива"));
  connect(properties_action_, &QAction::triggered, this, &TForm1::ShowProperties);
  auto* about_action =
      MakeAction(this, tr("О п&рограмме"), QKeySequence(QKeySequence::HelpContents));
  connect(about_action, &QAction::triggered, this, [this] { ui::ShowAbout(this); });
  addAction(about_action);
  const QList<QAction*> more{MakeSeparator(this), recent_menu_->menuAction(), properties_action_,
                             MakeSeparator(this), about_action};
  ListView1->addActions(more);
  list_menu_->addActions(more);
  // The keyboard's menu keys open it beside the current row.
  auto* menu_keys = new QAction(ListView1);
  menu_keys->setShortcuts({QKeySequence(Qt::SHIFT | Qt::Key_F10), QKeySequence(Qt::Key_Menu)});
  menu_keys->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  ListView1->addAction(menu_keys);
  connect(menu_keys, &QAction::triggered, this, &TForm1::ShowListMenuAtCurrentRow);

  StatusBar1 = new QStatusBar(Panel2);
  StatusBar1->setFixedHeight(19);
  StatusPanels1 = new ui::StatusPanels(StatusBar1);
  StatusBar1->addWidget(StatusPanels1, 1);
  connect(StatusPanels1, &ui::StatusPanels::LinkActivated, this, &TForm1::OpenExtractedFolder);
  layout->addWidget(StatusBar1);

  // Lies over the status bar, outside the layout; kept in place against the
  // bottom-right corner by eventFilter.
  ProgressBar1 = new QProgressBar(Panel2);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);
  ProgressBar1->setAccessibleName(tr("Ход работы"));
  ProgressBar1->setGeometry(kProgressBarPlace);
  ProgressBar1->raise();
  StatusPanels1->KeepClearOf(ProgressBar1);
  Panel2->installEventFilter(this);
  // The percentage and the estimate are shown while a job runs.
  connect(&worker_, &ui::Worker::Finished, this, [this] {
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setToolTip({});
  });

  setAcceptDrops(true);
  // The shape the window had when it was last closed; at the first run, the
  // described one. The first archive of the run is listed in the order the
  // list had then.
  ui::RestoreWindow(QStringLiteral("main"), this, ListView1);
  remembered_sort_ = {ListView1->SortColumn(), ListView1->SortOrder()};
  full_paths_ = ui::Settings().KeepFolders();
  FormCreate();
}

TForm1::~TForm1() {
  if (Form1 == this) Form1 = nullptr;
}

QString TForm1::StatusText() const { return StatusPanels1->Message(); }

QString TForm1::ArchiveSummary() const { return StatusPanels1->ArchiveText(); }

void TForm1::SetStatusText(const QString& text, const QString& tip) {
  // A link belongs to the message it follows.
  StatusPanels1->SetLink({});
  const bool changed = text != StatusText();
  StatusPanels1->SetMessage(text, tip);
  if (changed) emit StatusTextChanged(text);
}

void TForm1::ShowExtractionChoice() {
  if (Busy() || ArchiveName.empty()) return;
  SetStatusText(tr("Будут извлечены ") + ExtractionChoice(tr("все файлы")));
}

QString TForm1::ExtractionChoice(const QString& all) const {
  const std::size_t selected = ui::SelectedRows(ListView1->selectionModel()->selection()).size();
  if (selected > 0) return tr("выбранные: %1").arg(selected);
  if (proxy_->Filtering()) return tr("показанные: %1").arg(proxy_->rowCount());
  return all;
}

void TForm1::Filter(const QString& text) {
  ListView1->clearSelection();
  proxy_->SetFilterText(text);
  UpdateActions();
  ShowExtractionChoice();
}

void TForm1::FormCreate() {
  // The window starts with no archive open.
  LtvIndex = 0;
  ArchiveName.clear();
  model_->Clear();
  UpdateActions();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Panel2 && event->type() == QEvent::Resize) {
    const QSize grown = Panel2->size() - kClientSize;
    ProgressBar1->move(kProgressBarPlace.topLeft() + QPoint(grown.width(), grown.height()));
    ListView1->FitGrowingColumn(Panel2->width(), kClientSize.width());
    StatusPanels1->Arrange();
  }
  return QMainWindow::eventFilter(watched, event);
}

void TForm1::ToolButton2Click() {
  if (!Busy()) emit AddFilesRequested();
}

void TForm1::ToolButton4Click() {
  ui::Guarded([this] {
    if (Busy()) return;
    if (OpenDialog1()->exec() != QDialog::Accepted) return;
    OpenArchive(ui::TextPath(OpenDialog1()->selectedFiles().value(0)));
  });
}

QFileDialog* TForm1::OpenDialog1() {
  if (open_dialog_ == nullptr) {
    open_dialog_ = new QFileDialog(this, ui::Translated("unit1::TForm1", app::kOpenArchiveText));
    open_dialog_->setObjectName(QStringLiteral("OpenDialog1"));
    open_dialog_->setOption(QFileDialog::DontUseNativeDialog);
    open_dialog_->setAcceptMode(QFileDialog::AcceptOpen);
    open_dialog_->setFileMode(QFileDialog::ExistingFile);
    open_dialog_->setNameFilter(ui::Translated("unit1::TForm1", app::kArchiveFilter));
    ui::HideCompletionWhenDone(open_dialog_);
    ui::RememberFolder(open_dialog_, QStringLiteral("open"));
  }
  return open_dialog_;
}

void TForm1::OpenStartArchive(const QStringList& arguments) {
  if (arguments.size() < 2) return;
  ui::Guarded([&] { OpenArchive(ui::TextPath(arguments[1])); });
}

void TForm1::OpenRecentArchive(const QString& path) {
  ui::Guarded([&] {
    if (!Busy()) OpenArchive(ui::TextPath(path));
  });
}

void TForm1::ShowProperties() {
  ui::Guarded([this] {
    if (ArchiveName.empty()) return;
    ui::ShowArchiveProperties(
        this, {ui::PathText(ArchiveName), model_->rowCount(),
               static_cast<std::int64_t>(model_->TotalSize()), ui::CodePageText(CodePage()),
               model_->Damaged(), static_cast<std::int64_t>(model_->RecoverableCount())});
  });
}

void TForm1::OpenArchive(const std::filesystem::path& path) {
  // Another archive: what was looked for in this one no longer applies.
  if (proxy_->Filtering()) FilterBar1->Stop(ListView1);
  // A code page chosen for the archive before is no concern of this one.
  ReadAndList(path, maf::CodePage::Default());
}

void TForm1::ReloadArchive() {
  if (Busy() || ArchiveName.empty()) return;
  ui::Guarded([this] { ReadAndList(std::filesystem::path(ArchiveName), CodePage()); });
}

void TForm1::ReadAndList(const std::filesystem::path& path, maf::CodePage code_page) {
  // The archive open so far is closed first: a failed open leaves none.
  ArchiveName.clear();
  // Directory order, whatever order the user had sorted the list in before.
  ListView1->ForgetSort();
  maf::ArchiveDamage damage;
  try {
    damage = model_->Open(path, code_page);
  } catch (...) {
    ShowOpenArchive();
    throw;
  }
  ArchiveName = path;
  ui::Settings().NoteRecentArchive(ui::PathText(path));
  if (remembered_sort_.first >= 0) {
    ListView1->SetSort(remembered_sort_.first, remembered_sort_.second);
  }
  remembered_sort_.first = -1;
  ShowOpenArchive();
  if (!damage.sound()) ShowDamage(damage);
}

void TForm1::MakeCodePageMenu() {
  auto* menu = new QMenu(this);
  code_pages_ = new QActionGroup(this);
  std::vector<maf::CodePage> code_pages(maf::CodePage::Supported().begin(),
                                        maf::CodePage::Supported().end());
  // A system whose own code page is none of those still offers it.
  if (std::find(code_pages.begin(), code_pages.end(), maf::CodePage::Default()) ==
      code_pages.end()) {
    code_pages.insert(code_pages.begin(), maf::CodePage::Default());
  }
  for (const maf::CodePage code_page : code_pages) {
    QAction* action = menu->addAction(ui::CodePageText(code_page));
    action->setCheckable(true);
    action->setData(code_page.number());
    code_pages_->addAction(action);
    connect(action, &QAction::triggered, this, [this, code_page] { SetCodePage(code_page); });
  }
  menu->addSeparator();
  detect_action_ = menu->addAction(tr("Определить &автоматически"));
  connect(detect_action_, &QAction::triggered, this, &TForm1::DetectCodePage);
  code_page_action_ = new QAction(tr("&Кодировка имён"), this);
  code_page_action_->setMenu(menu);
}

void TForm1::MakeSortMenu() {
  auto* menu = new QMenu(this);
  auto* order = new QActionGroup(this);
  const auto add = [&](const QString& text, int column) {
    QAction* action = menu->addAction(text);
    action->setCheckable(true);
    action->setData(column);
    order->addAction(action);
    // A second choice of the same column sorts the other way round, as a
    // second click on its title does.
    connect(action, &QAction::triggered, this, [this, column] {
      if (column < 0) {
        ListView1->ForgetSort();
      } else {
        ListView1->SortBy(column);
      }
    });
    return action;
  };
  add(tr("По &имени"), ui::ArchiveModel::kName);
  add(tr("По &размеру"), ui::ArchiveModel::kSize);
  add(tr("По &папке"), ui::ArchiveModel::kFolder);
  add(tr("В порядке &архива"), -1)->setChecked(true);
  connect(menu, &QMenu::aboutToShow, this, [this, order] {
    for (QAction* action : order->actions()) {
      action->setChecked(action->data().toInt() == ListView1->SortColumn());
    }
  });
  sort_action_ = new QAction(tr("&Сортировка"), this);
  sort_action_->setMenu(menu);
}

void TForm1::ShowListMenuAtCurrentRow() {
  const QModelIndex current = ListView1->currentIndex();
  QRect row = current.isValid() ? ListView1->visualRect(current) : QRect();
  if (!row.isValid() || !ListView1->viewport()->rect().intersects(row)) {
    row = QRect(QPoint(), QSize(1, 1));
  }
  list_menu_->exec(ListView1->viewport()->mapToGlobal(row.bottomLeft()));
}

void TForm1::SetCodePage(maf::CodePage code_page) {
  if (Busy()) return;
  model_->SetCodePage(code_page);
  if (!ArchiveName.empty()) {
    ListView1->ForgetSort();
    model_->Reload();
    ShowOpenArchive();
  }
  UpdateActions();
}

void TForm1::DetectCodePage() {
  if (Busy() || ArchiveName.empty()) return;
  const maf::CodePageGuess guess = model_->GuessCodePage();
  if (guess.confident) {
    SetCodePage(guess.code_page);
    SetStatusText(tr("Кодировка имён: ") + ui::CodePageText(guess.code_page));
    return;
  }
  if (guess.candidates.empty()) {
    SetCodePage(guess.code_page);
    ui::ShowReport(
        QMessageBox::Information, tr("Кодировку имён определить не удалось."),
        tr("Имена показаны в кодировке по умолчанию: %1.").arg(ui::CodePageText(guess.code_page)));
    return;
  }
  // A guess: the names are shown in the likeliest code page, and the box
  // offers the next ones.
  const maf::CodePage likeliest = guess.candidates.front();
  SetCodePage(likeliest);
  SetStatusText(tr("Кодировка имён (предположительно): ") + ui::CodePageText(likeliest));
  constexpr std::size_t kOthersOffered = 3;
  std::vector<maf::CodePage> others(
      guess.candidates.begin() + 1,
      guess.candidates.begin() +
          static_cast<std::ptrdiff_t>(std::min(guess.candidates.size(), kOthersOffered + 1)));
  QStringList choices;
  for (const maf::CodePage code_page : others) choices << ui::CodePageText(code_page);
  const int chosen = ui::OfferChoices(
      QMessageBox::Information,
      tr("Кодировка имён определена предположительно: %1.").arg(ui::CodePageText(likeliest)),
      others.empty() ? tr("Имён слишком мало, чтобы сказать точно.")
                     : tr("Имена читаются и в других кодировках. Если они "
                          "показаны неверно, выберите другую:"),
      choices);
  if (chosen >= 0) {
    SetCodePage(others[static_cast<std::size_t>(chosen)]);
    SetStatusText(tr("Кодировка имён: ") + choices[chosen]);
  }
}

void TForm1::ShowPackedArchive(const QString& archive) {
  ui::Guarded([&] { OpenArchive(ui::TextPath(archive)); });
  // The rows listed: none when the archive could not be read back.
  LtvIndex = model_->rowCount();
}

void TForm1::ShowOpenArchive() {
  // "photos.MAF — Quorvel" while an archive is open.
  setWindowTitle(ArchiveName.empty()
                     ? QStringLiteral("Quorvel")
                     : ui::PathText(ArchiveName.filename()) + QStringLiteral(" — Quorvel"));
  if (ArchiveName.empty()) {
    model_->Clear();
    StatusPanels1->SetArchive({}, {}, {});
  } else {
    StatusPanels1->SetArchive(ui::PathText(ArchiveName.filename()), ui::PathText(ArchiveName),
                              FilesText(model_->rowCount()) + QStringLiteral(", ") +
                                  ui::SizeText(static_cast<std::int64_t>(model_->TotalSize())));
  }
  SetStatusText({});
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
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

void TForm1::Extract() {
  QFileDialog dialog(this, ui::Translated("unit1::TForm1", app::kExtractToFolderText),
                     ui::PathText(ArchiveName.parent_path()));
  dialog.setObjectName(QStringLiteral("ExtractDialog"));
  dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::Directory);
  ui::HideCompletionWhenDone(&dialog);
  // It starts beside the archive, and offers the folder of last time.
  ui::OfferLastFolder(&dialog, QStringLiteral("extract"));
  // Below the dialog's own fields (the non-native dialog lays them out in a
  // grid).
  auto* full_paths = new QCheckBox(ui::Translated("unit1::TForm1", app::kKeepFoldersText), &dialog);
  full_paths->setObjectName(QStringLiteral("FullPaths"));
  full_paths->setToolTip(tr("Разложить файлы по папкам, в которых они лежали при упаковке"));
  full_paths->setChecked(full_paths_);
  if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
    grid->addWidget(full_paths, grid->rowCount(), 0, 1, grid->columnCount());
  }
  if (dialog.exec() != QDialog::Accepted) return;
  full_paths_ = full_paths->isChecked();
  ui::Settings().SetKeepFolders(full_paths_);
  ExtractTo(ui::TextPath(dialog.selectedFiles().value(0)), full_paths_);
}

void TForm1::ExtractTo(const std::filesystem::path& destination, bool full_paths) {
  if (Busy() || ArchiveName.empty()) return;
  ui::ExtractRequest request;
  request.members = proxy_->SelectedMembers(ListView1->selectionModel()->selection());
  request.destination = destination;
  request.folder_name = maf::Utf16ToUtf8(maf::PathToUtf16(ArchiveName.stem()));
  request.full_paths = full_paths;
  StartExtract(std::move(request), &TForm1::FinishExtract);
}

std::optional<ui::ExtractRequest> TForm1::ForOpenArchive(ui::ExtractRequest request) const {
  std::optional<ui::MemberSet> recoverable = model_->RecoverableMembers(std::move(request.members));
  if (!recoverable) return std::nullopt;
  request.archive = ArchiveName;
  request.code_page = CodePage();
  request.members = std::move(recoverable->members);
  request.records = std::move(recoverable->records);
  return request;
}

void TForm1::OpenMember(const QModelIndex& index) {
  ui::Guarded([&] {
    if (Busy() || ArchiveName.empty() || !index.isValid()) return;
    ui::ExtractRequest request;
    request.members = {proxy_->Member(index)};
    // Each member opened gets a folder of its own, so that no name is taken.
    request.destination = TemporaryFolder();
    request.folder_name = "open";
    opening_member_ = request.members.front();
    StartExtract(std::move(request), &TForm1::FinishOpenMember);
  });
}

void TForm1::StartExtract(ui::ExtractRequest request, ExtractEnd finish) {
  std::optional<ui::ExtractRequest> recoverable = ForOpenArchive(std::move(request));
  if (!recoverable) {
    ui::ShowReport(QMessageBox::Information,
                   ui::Translated("unit1::TForm1", app::kNothingToExtractText), {});
    emit ExtractFinished();
    return;
  }
  std::unique_ptr<ui::ExtractJob> job = MakeExtractJob(std::move(*recoverable));
  connect(job.get(), &ui::ExtractJob::Finished, this, finish);
  StartExtractJob(std::move(job));
}

std::unique_ptr<ui::ExtractJob> TForm1::MakeExtractJob(ui::ExtractRequest request) {
  auto job = std::make_unique<ui::ExtractJob>(std::move(request));
  connect(job.get(), &ui::ExtractJob::MemberProgress, this, &TForm1::ShowExtractProgress);
  connect(job.get(), &ui::ExtractJob::MemberProgress, this,
          [this](qint64 done, qint64 total, qint64, qint64 bytes) {
            ShowEstimate(done, total, bytes);
          });
  return job;
}

void TForm1::StartExtractJob(std::unique_ptr<ui::ExtractJob> job) {
  ResetProgress();
  StartJob(std::move(job), ui::Translated("unit1::TForm1", app::kStopExtractingText));
}

void TForm1::StartJob(std::unique_ptr<ui::Job> job, const QString& stop_text) {
  stop_text_ = stop_text;
  // After the job's own progress, which sets the message the estimate
  // goes with.
  connect(job.get(), &ui::Job::Progress, this,
          [this](qint64 done, qint64 total) { ShowEstimate(done, total); });
  worker_.Start(std::move(job));
  UpdateActions();
}

void TForm1::ResetProgress() {
  ProgressBar1->setRange(0, kProgressSteps);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(true);
  job_progress_.Start();
}

void TForm1::ShowEstimate(qint64 done, qint64 total, qint64 bytes) {
  const QString estimate = job_progress_.Update(done, total, bytes);
  ProgressBar1->setToolTip(estimate);
  // The message's tooltip shows it whole, and the estimate below it.
  const QString message = StatusText();
  StatusPanels1->SetMessage(message, estimate.isEmpty() ? QString() : message + u'\n' + estimate);
}

void TForm1::DeleteSelected() {
  ui::Guarded([this] {
    if (Busy() || ArchiveName.empty() || model_->Damaged()) return;
    // Only what is selected: never the whole archive by default.
    const QItemSelection selection = ListView1->selectionModel()->selection();
    if (selection.isEmpty()) return;
    std::vector<std::size_t> members = proxy_->SelectedMembers(selection);
    if (!ui::Ask(tr("Удалить %1 из архива %2?")
                     .arg(FilesText(static_cast<std::int64_t>(members.size())),
                          ui::PathText(ArchiveName.filename())),
                 tr("Вернуть их будет нельзя."))) {
      return;
    }
    auto job = std::make_unique<ui::DeleteJob>(
        ui::DeleteRequest{ArchiveName, std::move(members), CodePage()});
    connect(job.get(), &ui::Job::Progress, this, &TForm1::ShowWriteProgress);
    connect(job.get(), &ui::DeleteJob::Finished, this, &TForm1::FinishDelete);
    SetStatusText(ui::Translated("unit1::TForm1", kDeletingText));
    ResetProgress();
    StartJob(std::move(job), ui::Translated("unit1::TForm1", app::kStopDeletingText));
  });
}

void TForm1::RenameMember(std::size_t member, const QString& name) {
  ui::Guarded([&] {
    if (Busy() || ArchiveName.empty() || model_->Damaged()) return;
    if (member >= static_cast<std::size_t>(model_->rowCount()) || !ui::AcceptFileName(name)) {
      return;
    }
    // The folders of the stored name stay; only its last part, the caption,
    // changes.
    const QString stored = model_->StoredName(member);
    const std::u16string new_name =
        (stored.left(stored.size() - model_->DisplayName(member).size()) + name).toStdU16String();
    // Refused now, as `maf rename` refuses it, rather than after the copy.
    maf::StoredNameFor(new_name, CodePage());
    auto job = std::make_unique<ui::RenameJob>(
        ui::RenameRequest{ArchiveName, member, new_name, CodePage()});
    connect(job.get(), &ui::Job::Progress, this, &TForm1::ShowWriteProgress);
    connect(job.get(), &ui::RenameJob::Finished, this,
            [this, member](const ui::JobEnd& end) { FinishRename(end, member); });
    SetStatusText(ui::Translated("unit1::TForm1", kRenamingText));
    ResetProgress();
    StartJob(std::move(job), ui::Translated("unit1::TForm1", app::kStopRenamingText));
  });
}

void TForm1::ShowWriteProgress(qint64 done, qint64 total) {
  ProgressBar1->setValue(total <= 0 ? 0 : static_cast<int>(done * kProgressSteps / total));
}

void TForm1::ShowExtractProgress(qint64 done, qint64 total, qint64 member) {
  SetStatusText(ui::Translated("unit1::TForm1", kExtractingText) +
                model_->DisplayName(static_cast<std::size_t>(member)));
  ProgressBar1->setValue(total <= 0 ? 0 : static_cast<int>(done * kProgressSteps / total));
}

void TForm1::TestArchive() {
  ui::Guarded([this] {
    if (Busy() || ArchiveName.empty()) return;
    auto job = std::make_unique<ui::TestJob>(ArchiveName, CodePage());
    connect(job.get(), &ui::TestJob::Finished, this, &TForm1::FinishTest);
    SetStatusText(ui::Translated("unit1::TForm1", kTestingText));
    StartJob(std::move(job), ui::Translated("unit1::TForm1", app::kStopTestingText));
  });
}

bool TForm1::ShowExtractEnd(const ui::JobEnd& end, const QString& done_text, const QString& tip) {
  UpdateActions();
  if (end.done()) {
    ProgressBar1->setValue(ProgressBar1->maximum());
    SetStatusText(done_text.isEmpty() ? ui::Translated("unit1::TForm1", kDoneText) : done_text,
                  tip);
    return true;
  }
  // The bar is not left part-filled by work that did not end.
  ProgressBar1->setValue(0);
  SetStatusText(ui::Translated("unit1::TForm1", end.cancelled ? kStoppedText : kFailedText));
  if (end.failure) ui::ShowFailure(end.failure);
  return false;
}

void TForm1::FinishExtract(const ui::JobEnd& end, const ui::Extraction& extraction) {
  // How many files went where: the folder's name, the whole path as the
  // tooltip, and a link that opens it.
  const QString done =
      ui::Translated("unit1::TForm1", kDoneText) +
      tr(": %1 в папке %2")
          .arg(FilesText(extraction.count), QFileInfo(extraction.folder).fileName());
  if (ShowExtractEnd(end, done, extraction.folder)) {
    extracted_folder_ = extraction.folder;
    StatusPanels1->SetLink(tr("Открыть папку"), extraction.folder);
    UpdateActions();
  }
  emit ExtractFinished();
  CloseIfAsked();
}

void TForm1::OpenExtractedFolder() {
  if (extracted_folder_.isEmpty()) return;
  const QString folder = extracted_folder_;
  ui::OpenWithDesktop(folder, this, [folder] {
    ui::ShowFailure(std::make_exception_ptr(maf::NoApplicationError(ui::TextPath(folder))));
  });
}

void TForm1::FinishOpenMember(const ui::JobEnd& end, const ui::Extraction& extraction) {
  if (ShowExtractEnd(end) && !extraction.first.isEmpty()) {
    const QString file = extraction.first;
    WatchOpenedMember(file);
    ui::OpenWithDesktop(file, this, [this, file] { ShowNoApplication(file); });
  }
  emit ExtractFinished();
  CloseIfAsked();
}

void TForm1::ShowNoApplication(const QString& file) {
  const QString offer = ui::HasApplicationChooser() ? tr("Открыть с помощью...") : QString();
  if (ui::ShowFailureOffering(std::make_exception_ptr(maf::NoApplicationError(ui::TextPath(file))),
                              offer)) {
    ui::ChooseApplication(file, this);
  }
}

void TForm1::FinishTest(const ui::JobEnd& end, const maf::ArchiveCheck& check) {
  UpdateActions();
  if (end.failure) {
    SetStatusText({});
    ui::ShowFailure(end.failure);
  } else if (end.done()) {
    ShowCheck(check);
  }
  emit TestFinished();
  CloseIfAsked();
}

void TForm1::FinishDelete(const ui::JobEnd& end) {
  UpdateActions();
  if (end.done()) {
    ReloadArchive();
  } else {
    ProgressBar1->setValue(0);
    SetStatusText(
        ui::Translated("unit1::TForm1", end.cancelled ? kDeleteStoppedText : kDeleteFailedText));
    if (end.failure) ui::ShowFailure(end.failure);
  }
  emit DeleteFinished();
  CloseIfAsked();
}

void TForm1::FinishRename(const ui::JobEnd& end, std::size_t member) {
  UpdateActions();
  if (end.done()) {
    ReloadArchive();
    if (!ArchiveName.empty() && member < static_cast<std::size_t>(model_->rowCount())) {
      // The renamed member stays the current row, wherever its name puts it.
      ListView1->setCurrentIndex(proxy_->mapFromSource(model_->index(static_cast<int>(member), 0)));
      SetStatusText(ui::Translated("unit1::TForm1", kRenamedText));
    }
  } else {
    ProgressBar1->setValue(0);
    SetStatusText(
        ui::Translated("unit1::TForm1", end.cancelled ? kRenameStoppedText : kRenameFailedText));
    if (end.failure) ui::ShowFailure(end.failure);
  }
  emit RenameFinished();
  CloseIfAsked();
}

void TForm1::CloseIfAsked() {
  if (close_when_idle_) close();
}

namespace {

// The lines of a message box that lists faults, each the library's line
// made a sentence: the first of them, and all of them for the box's
// details when they are more.
std::pair<QString, QString> FaultText(const std::vector<std::string>& lines) {
  QStringList faults;
  // The library's lines name the member, not the archive: each a sentence
  // of its own in the list.
  for (const std::string& line : lines) faults << ui::Sentence(QString::fromStdString(line));
  QStringList shown = faults.mid(0, kFaultsShown);
  if (faults.size() > kFaultsShown) {
    shown << QCoreApplication::translate("unit1::TForm1", "Ошибок всего: %1.").arg(faults.size());
  }
  return {shown.join(u'\n'), faults.size() > kFaultsShown ? faults.join(u'\n') : QString()};
}

}  // namespace

void TForm1::ShowDamage(const maf::ArchiveDamage& damage) {
  const auto [faults, details] = FaultText(damage.messages);
  const auto recoverable = static_cast<std::int64_t>(model_->RecoverableCount());
  ui::ShowReport(QMessageBox::Warning,
                 tr("Архив %1 повреждён.").arg(ui::PathText(ArchiveName.filename())),
                 faults + tr("\n\nИзвлечь можно ") + FilesText(recoverable) +
                     tr(", остальные в списке серые."),
                 details);
}

void TForm1::ShowCheck(const maf::ArchiveCheck& check) {
  const QString name = ui::PathText(ArchiveName.filename());
  if (check.sound()) {
    SetStatusText(ui::Translated("unit1::TForm1", kSoundText));
    ui::ShowReport(QMessageBox::Information, tr("Архив %1 в порядке.").arg(name),
                   FilesText(check.summary.count) + QStringLiteral(", ") +
                       ui::SizeText(static_cast<std::int64_t>(check.summary.data_size)) + u'.');
    return;
  }
  SetStatusText(ui::Translated("unit1::TForm1", kDamagedText));
  std::vector<std::string> lines;
  lines.reserve(check.faults.size());
  for (const maf::ArchiveFault& fault : check.faults) lines.push_back(fault.message);
  const auto [faults, details] = FaultText(lines);
  ui::ShowReport(QMessageBox::Warning, tr("Архив %1 повреждён.").arg(name), faults, details);
}

namespace {

// While the files of a drag are made: Escape or letting go of the mouse
// button stops the making, as they would end the drag itself, and the list
// takes no mouse moves, which would start a second drag or select rows.
class DragMaking : public QObject {
 public:
  DragMaking(QWidget* list, std::function<void()> stop) : list_(list), stop_(std::move(stop)) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  ~DragMaking() override { QCoreApplication::instance()->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonRelease:
        stop_();
        break;
      case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
          stop_();
          return true;
        }
        break;
      case QEvent::MouseMove:
        return watched == list_;
      default:
        break;
    }
    return false;
  }

 private:
  QWidget* list_;
  std::function<void()> stop_;
};

}  // namespace

QList<QUrl> TForm1::DragFiles(const std::vector<std::size_t>& members) {
  QList<QUrl> files;
  if (Busy() || ArchiveName.empty()) return files;
  ui::Guarded([&] {
    // The copies keep the names extraction gives (made safe, never
    // overwriting); the file manager copies them where they are dropped.
    ui::ExtractRequest wanted;
    wanted.members = members;
    // Damaged members alone make no drag, and no box: a drag just does not
    // start.
    std::optional<ui::ExtractRequest> request = ForOpenArchive(std::move(wanted));
    if (!request) return;
    request->destination = TemporaryFolder();
    request->folder_name = "drag";
    request->list_files = true;
    std::unique_ptr<ui::ExtractJob> job = MakeExtractJob(std::move(*request));

    // The drag needs its files before it starts, so the window waits for
    // them here, its events running meanwhile: it paints, shows progress
    // and takes the stop.
    QEventLoop loop;
    std::optional<ui::JobEnd> end;
    QStringList made;
    connect(job.get(), &ui::ExtractJob::Finished, &loop,
            [&](const ui::JobEnd& job_end, const ui::Extraction& extraction) {
              end = job_end;
              made = extraction.files;
              loop.quit();
            });
    {
      DragMaking making(ListView1->viewport(), [this] { worker_.Cancel(); });
      StartExtractJob(std::move(job));
      loop.exec();
      // Every event loop has been told to end: the program is quitting.
      while (!end) {
        worker_.Cancel();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
      }
    }
    const bool done = ShowExtractEnd(*end);
    emit ExtractFinished();
    CloseIfAsked();
    if (!done || close_when_idle_) return;
    for (const QString& file : made) files << QUrl::fromLocalFile(file);
  });
  return files;
}

std::filesystem::path TForm1::TemporaryFolder() {
  if (!temporary_) {
    const QString pattern = QDir::tempPath() + QStringLiteral("/quorvel-XXXXXX");
    auto folder = std::make_unique<QTemporaryDir>(pattern);
    if (!folder->isValid()) {
      throw maf::FolderNotCreatedError(ui::TextPath(pattern), folder->errorString().toStdString());
    }
    temporary_ = std::move(folder);
  }
  return ui::TextPath(temporary_->path());
}

void TForm1::UpdateActions() {
  const bool busy = Busy();
  const bool open = !ArchiveName.empty();
  add_files_action_->setEnabled(!busy);
  open_action_->setEnabled(!busy);
  extract_action_->setEnabled(busy || open);
  extract_action_->setIcon(busy ? stop_icon_ : extract_icon_);
  extract_action_->setText(busy ? stop_text_ : tr("&Извлечь файлы"));
  // Says what an extraction would take: a row the keyboard left selected
  // is all it writes.
  QString extract_tip = extract_action_->text();
  if (!busy) {
    extract_tip = tr("Извлечь ") + (open ? ExtractionChoice(tr("все файлы")) : tr("все файлы"));
  }
  extract_action_->setToolTip(ui::WithShortcut(extract_tip, extract_action_));
  const bool idle_open = !busy && open;
  open_member_action_->setEnabled(idle_open && ListView1->currentIndex().isValid());
  open_folder_action_->setEnabled(!extracted_folder_.isEmpty());
  test_action_->setEnabled(idle_open);
  // A damaged archive can be read from, but not changed: what would change
  // it is not offered, and its tooltip says why.
  const bool damaged = open && model_->Damaged();
  for (QAction* action : {add_to_archive_action_, delete_action_, rename_action_}) {
    action->setToolTip(damaged ? ui::Translated("unit1::TForm1", kDamagedTip)
                               : ui::WithShortcut(action->text(), action));
  }
  add_to_archive_action_->setEnabled(idle_open && !damaged);
  delete_action_->setEnabled(idle_open && !damaged && ListView1->selectionModel()->hasSelection());
  rename_action_->setEnabled(idle_open && !damaged && ListView1->currentIndex().isValid());
  sort_action_->setEnabled(open);
  properties_action_->setEnabled(open);
  code_page_action_->setEnabled(idle_open);
  detect_action_->setEnabled(idle_open && maf::CanDetectCodePage());
  for (QAction* action : code_pages_->actions()) {
    action->setChecked(action->data().toUInt() == CodePage().number());
  }
}

ui::DropUse TForm1::DropUseNow(const QStringList& files) const {
  if (Busy()) return ui::DropUse::kNone;
  return ui::ChooseDropUse(files, !ArchiveName.empty(), model_->Damaged());
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) { dragMoveEvent(event); }

void TForm1::dragMoveEvent(QDragMoveEvent* event) {
  if (DropUseNow(ui::DroppedFiles(event->mimeData())) == ui::DropUse::kNone) {
    event->ignore();
    return;
  }
  ui::AcceptAsCopy(event);
}

void TForm1::dropEvent(QDropEvent* event) {
  const QStringList files = ui::DroppedFiles(event->mimeData());
  if (DropUseNow(files) == ui::DropUse::kNone || !ui::AcceptAsCopy(event)) {
    event->ignore();
    return;
  }
  // Used once the drop is over: a message box or the packer window inside
  // it would keep the program the files came from waiting for the drop to
  // end.
  QMetaObject::invokeMethod(
      this, [this, files] { UseDroppedFiles(files); }, Qt::QueuedConnection);
}

void TForm1::UseDroppedFiles(const QStringList& files) {
  ui::Guarded([&] {
    switch (DropUseNow(files)) {
      case ui::DropUse::kNone:
        break;
      case ui::DropUse::kOpen:
        OpenArchive(ui::TextPath(files[0]));
        break;
      case ui::DropUse::kAdd:
        emit AddDroppedRequested(ui::PathText(ArchiveName), CodePage(), files);
        break;
      case ui::DropUse::kRefuseDamaged:
        ui::ShowReport(QMessageBox::Warning,
                       tr("Архив %1 повреждён: добавить в него файлы нельзя.")
                           .arg(ui::PathText(ArchiveName.filename())),
                       tr("Повреждённый архив можно только читать. Чтобы сохранить "
                          "файлы, упакуйте их в новый архив."));
        break;
      case ui::DropUse::kPackNew:
        emit PackDroppedRequested(files);
        break;
    }
  });
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (Busy()) {
    // The window closes once the member in hand has been cleaned up.
    close_when_idle_ = true;
    worker_.Cancel();
    event->ignore();
    return;
  }
  ui::SaveWindow(QStringLiteral("main"), this, ListView1);
  QMainWindow::closeEvent(event);
}

}  // namespace unit1
