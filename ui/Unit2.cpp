#include "Unit2.h"

#include <QAction>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "app/texts.h"
#include "completion_popup.h"
#include "error_box.h"
#include "form_look.h"
#include "jobs.h"
#include "maf/edit.h"
#include "maf/errors.h"
#include "qt_text.h"
#include "translation.h"
#include "window_memory.h"

namespace unit2 {

TForm2* Form2 = nullptr;

namespace {

constexpr int kProgressSteps = 1000;
// Notices listed in the box after a pack; all of them are in its details.
constexpr int kNoticesShown = 10;
// The widest size a file to pack can have.
constexpr char kWidestSize[] = "2147483647 bytes";
using app::kPackTip;

QPushButton* AddButton(QWidget* panel, const QString& caption, QRect geometry) {
  auto* button = new QPushButton(caption, panel);
  button->setGeometry(geometry);
  button->setAutoDefault(false);
  return button;
}

// Runs `button`'s command from the keyboard while the window is active;
// the button's tooltip names the keys.
QAction* AddKeys(QWidget* form, QPushButton* button, const QString& tip,
                 const QList<QKeySequence>& keys) {
  auto* action = new QAction(form);
  action->setShortcuts(keys);
  form->addAction(action);
  QObject::connect(action, &QAction::triggered, button, &QPushButton::click);
  button->setToolTip(ui::WithShortcut(tip, action));
  return action;
}

// The width a column needs to show `text` whole in `view`.
int ColumnWidthFor(const QAbstractItemView* view, const QString& text) {
  const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
  return view->fontMetrics().horizontalAdvance(text) + 2 * margin;
}

}  // namespace

TForm2::TForm2(QWidget* parent) : QDialog(parent), model_(new ui::PackerModel(this)) {
  Form2 = this;
  setWindowTitle(ui::Translated("unit2::TForm2", app::kPackerCaption));
  setWindowFlags(Qt::Dialog | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  ui::ApplyFormLook(this, kClientSize);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  Panel2 = new QWidget(this);
  auto* list_layout = new QVBoxLayout(Panel2);
  list_layout->setContentsMargins(0, 0, 0, 0);
  ListView1 = new ui::ReportView(QAbstractItemView::ExtendedSelection, Panel2);
  ListView1->setModel(model_);
  ListView1->setAccessibleName(tr("Файлы для упаковки"));
  // Sizes up to the largest a file to pack can have are shown whole.
  ListView1->SetColumnWidths(
      {180, std::max(100, ColumnWidthFor(ListView1, QString::fromLatin1(kWidestSize))), 130});
  list_layout->addWidget(ListView1);
  layout->addWidget(Panel2, 1);

  Panel1 = new QWidget(this);
  Panel1->setFixedWidth(131);
  BitBtn1 = AddButton(Panel1, tr("Добавить"), QRect(2, 9, 125, 25));
  BitBtn2 = AddButton(Panel1, tr("Удалить"), QRect(3, 40, 124, 25));
  BitBtn3 = AddButton(Panel1, tr("Удалить все"), QRect(3, 71, 124, 25));
  BitBtn4 = AddButton(Panel1, tr("Запаковать"), QRect(4, 102, 123, 25));
  layout->addWidget(Panel1);

  connect(BitBtn1, &QPushButton::clicked, this, &TForm2::BitBtn1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &TForm2::BitBtn2Click);
  connect(BitBtn3, &QPushButton::clicked, this, &TForm2::BitBtn3Click);
  connect(BitBtn4, &QPushButton::clicked, this, &TForm2::BitBtn4Click);

  // Insert adds, as in file managers; Ctrl+O is the desktop's "open" for
  // picking files. Removing everything has no key: it is one press from
  // losing the whole list.
  add_action_ = AddKeys(this, BitBtn1, tr("Добавить файлы в список"),
                        {QKeySequence(Qt::Key_Insert), QKeySequence(QKeySequence::Open)});
  remove_action_ = AddKeys(this, BitBtn2, tr("Удалить выбранные файлы из списка"),
                           {QKeySequence(QKeySequence::Delete)});
  BitBtn3->setToolTip(tr("Удалить все файлы из списка"));
  pack_action_ = AddKeys(this, BitBtn4, ui::Translated("unit2::TForm2", kPackTip),
                         {QKeySequence(QKeySequence::Save)});
  auto* quit_action = new QAction(this);
  quit_action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  addAction(quit_action);
  connect(quit_action, &QAction::triggered, this, &TForm2::QuitRequested);

  // A caption edited is the name its file is stored under, once checked.
  connect(model_, &ui::PackerModel::RenameRequested, this, &TForm2::RenameRow,
          Qt::QueuedConnection);

  ListView1->AcceptFileDrops([this](const QStringList&) { return !Busy(); },
                             [this](const QStringList& files) {
                               if (!Busy()) ui::Guarded([&] { AddFiles(files); });
                             });

  setTabOrder(BitBtn1, BitBtn2);
  setTabOrder(BitBtn2, BitBtn3);
  setTabOrder(BitBtn3, BitBtn4);
  setTabOrder(BitBtn4, ListView1);

  connect(&worker_, &ui::Worker::Finished, this, &TForm2::FinishPack);
  connect(this, &QDialog::finished, this,
          [this] { ui::SaveWindow(QStringLiteral("packer"), this, ListView1); });
  FormCreate();
}

TForm2::~TForm2() {
  if (Form2 == this) Form2 = nullptr;
}

void TForm2::FormCreate() { model_->RemoveAll(); }

void TForm2::AppendTo(const QString& archive, maf::CodePage code_page) {
  if (Busy()) return;
  if (append_to_.empty())
    new_archive_rows_ = model_->Take();
  else
    model_->RemoveAll();
  append_to_ = ui::TextPath(archive);
  append_code_page_ = code_page;
  BitBtn4->setText(tr("Добавить"));
  const QString name = ui::PathText(append_to_.filename());
  setWindowTitle(ui::Translated("unit2::TForm2", app::kPackerCaption) + u' ' + name);
  BitBtn4->setToolTip(
      ui::WithShortcut(tr("Добавить файлы списка в архив %1").arg(name), pack_action_));
}

void TForm2::PackNew() {
  if (Busy()) return;
  if (!append_to_.empty()) model_->Restore(std::exchange(new_archive_rows_, {}));
  append_to_.clear();
  BitBtn4->setText(tr("Запаковать"));
  setWindowTitle(ui::Translated("unit2::TForm2", app::kPackerCaption));
  BitBtn4->setToolTip(ui::WithShortcut(ui::Translated("unit2::TForm2", kPackTip), pack_action_));
}

void TForm2::FormShow() {
  // The rows and their paths from an earlier showing stay, paired, so that
  // what the list shows is what a pack writes.
  BitBtn1->setFocus();
}

void TForm2::showEvent(QShowEvent* event) {
  // The shape the window had when it was last closed; at the first run, the
  // described one. Given at the first showing, once the window system has
  // the window and its frame, so that the frame lands where it was.
  if (!std::exchange(shape_restored_, true)) {
    ui::RestoreWindow(QStringLiteral("packer"), this, ListView1);
  }
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TForm2::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  ListView1->FitGrowingColumn(width(), kClientSize.width());
}

void TForm2::BitBtn1Click() {
  ui::Guarded([this] {
    if (Busy()) return;
    if (OpenDialog1()->exec() != QDialog::Accepted) return;
    AddFiles(OpenDialog1()->selectedFiles());
  });
}

QFileDialog* TForm2::OpenDialog1() {
  if (open_dialog_ == nullptr) {
    open_dialog_ = new QFileDialog(this, tr("Добавить файл"));
    open_dialog_->setObjectName(QStringLiteral("OpenDialog1"));
    open_dialog_->setOption(QFileDialog::DontUseNativeDialog);
    // "*" rather than "*.*": outside Windows "*.*" matches only names with a dot.
    open_dialog_->setNameFilter(tr("All Files (*)"));
    open_dialog_->setAcceptMode(QFileDialog::AcceptOpen);
    open_dialog_->setFileMode(QFileDialog::ExistingFiles);
    ui::HideCompletionWhenDone(open_dialog_);
    ui::RememberFolder(open_dialog_, QStringLiteral("add"));
  }
  return open_dialog_;
}

ui::ArchiveSaveDialog* TForm2::SaveDialog1() {
  if (save_dialog_ == nullptr) {
    save_dialog_ = new ui::ArchiveSaveDialog(this, tr("Сохранить архив"));
    save_dialog_->setObjectName(QStringLiteral("SaveDialog1"));
    ui::RememberFolder(save_dialog_, QStringLiteral("save"));
  }
  return save_dialog_;
}

void TForm2::AddFiles(const QStringList& files) {
  QList<ui::PackerModel::File> measured;
  measured.reserve(files.size());
  std::vector<std::exception_ptr> refused;
  for (const QString& text : files) {
    const std::filesystem::path path = ui::TextPath(text);
    try {
      measured.append({path, maf::MeasureFileToPack(path)});
    } catch (...) {
      refused.push_back(std::current_exception());
    }
  }
  model_->Append(measured);
  if (refused.size() == 1) std::rethrow_exception(refused.front());
  if (refused.empty()) return;
  QStringList reasons;
  for (const std::exception_ptr& failure : refused) {
    try {
      std::rethrow_exception(failure);
    } catch (const maf::SourceError& error) {
      reasons << ui::WithFullStop(QString::fromUtf8(error.what())) + u' ' +
                     ui::PathText(error.path());
    } catch (const std::exception& error) {
      reasons << ui::WithFullStop(QString::fromUtf8(error.what()));
    }
  }
  const bool more = reasons.size() > kNoticesShown;
  ui::ShowReport(QMessageBox::Critical, tr("Файлов не добавлено: %1.").arg(reasons.size()),
                 reasons.mid(0, kNoticesShown).join(u'\n'), more ? reasons.join(u'\n') : QString());
}

void TForm2::RenameRow(int row, const QString& caption) {
  ui::Guarded([&] {
    if (Busy() || !ui::AcceptFileName(caption)) return;
    // Refused in the words of a rename in the archive, rather than changed
    // to a best fit when packed.
    maf::StoredNameFor(caption.toStdU16String(), PackCodePage());
    model_->SetCaption(row, caption);
  });
}

maf::CodePage TForm2::PackCodePage() const {
  return append_to_.empty() ? maf::CodePage::Default() : append_code_page_;
}

void TForm2::BitBtn2Click() {
  ui::Guarded([this] {
    if (Busy()) return;
    model_->Remove(ListView1->selectionModel()->selection());
  });
}

void TForm2::BitBtn3Click() {
  ui::Guarded([this] {
    if (Busy()) return;
    model_->RemoveAll();
  });
}

void TForm2::BitBtn4Click() {
  ui::Guarded([this] {
    if (Busy()) return;
    if (!append_to_.empty()) {
      StartAppend();
      return;
    }
    if (SaveDialog1()->exec() != QDialog::Accepted) return;
    StartPack(ui::TextPath(SaveDialog1()->ArchivePath()));
  });
}

void TForm2::StartPack(const std::filesystem::path& archive) {
  auto job = std::make_unique<ui::PackJob>(
      ui::PackRequest{archive, model_->PathList(), model_->FileNames()});
  connect(job.get(), &ui::PackJob::Packed, this, &TForm2::Packed);
  connect(job.get(), &ui::PackJob::Noticed, this,
          [this](const QStringList& notices) { notices_ = notices; });
  StartJob(std::move(job));
}

void TForm2::StartAppend() {
  auto job = std::make_unique<ui::AddJob>(
      ui::AddRequest{append_to_, model_->PathList(), append_code_page_, model_->FileNames()});
  connect(job.get(), &ui::AddJob::Added, this, [this](const QString& archive) {
    appended_ = true;
    emit Appended(archive);
  });
  connect(job.get(), &ui::AddJob::Noticed, this,
          [this](const QStringList& notices) { notices_ = notices; });
  StartJob(std::move(job));
}

void TForm2::StartJob(std::unique_ptr<ui::WritingJob> job) {
  connect(job.get(), &ui::Job::Progress, this,
          [this](qint64 done, qint64 total, const QString& current) {
            ShowPackProgress(ui::Translated("unit2::TForm2", kPackingText), done, total, current);
          });
  connect(job.get(), &ui::WritingJob::KeptProgress, this,
          [this](qint64 done, qint64 total, const QString& member) {
            ShowPackProgress(ui::Translated("unit2::TForm2", kCopyingText), done, total, member);
          });
  connect(job.get(), &ui::Job::Failed, this,
          [this](std::exception_ptr failure) { failure_ = std::move(failure); });

  // Not modal: the packer window stays free to be closed, which stops the
  // pack as the cancel button does.
  progress_ = new QProgressDialog(this);
  progress_->setWindowTitle(windowTitle());
  // Wide enough for its title, beside the title bar's icon and buttons.
  progress_->setMinimumWidth(
      std::max(progress_->sizeHint().width(),
               QFontMetrics(progress_->font()).horizontalAdvance(windowTitle()) * 5 / 4 + 160));
  progress_->setCancelButtonText(ui::Translated("unit2::TForm2", app::kCancelText));
  // Its bar tells the percentage and, once known, the speed and time left.
  progress_bar_ = new QProgressBar(progress_);
  progress_->setBar(progress_bar_);
  job_progress_.Start();
  progress_->setRange(0, kProgressSteps);
  progress_->setMinimumDuration(500);
  progress_->setAutoClose(false);
  progress_->setAutoReset(false);
  connect(progress_, &QProgressDialog::canceled, &worker_, &ui::Worker::Cancel);
  progress_->setValue(0);

  worker_.Start(std::move(job));
  UpdateActions();
}

void TForm2::ShowPackProgress(const QString& text, qint64 done, qint64 total,
                              const QString& current) {
  if (!progress_) return;
  if (!current.isEmpty() && progress_->labelText() != text + current) {
    progress_->setLabelText(text + current);
    emit ProgressTextChanged(progress_->labelText());
  }
  progress_->setValue(total <= 0 ? 0 : static_cast<int>(done * kProgressSteps / total));
  const QString estimate = job_progress_.Update(done, total);
  progress_bar_->setFormat(estimate.isEmpty() ? QStringLiteral("%p%")
                                              : QStringLiteral("%p% — ") + estimate);
}

void TForm2::FinishPack() {
  delete progress_;
  UpdateActions();
  if (std::exception_ptr failure = std::exchange(failure_, nullptr)) {
    ui::ShowFailure(failure);
  } else if (!notices_.isEmpty()) {
    // The archive is written; this is what the user should know of it.
    const bool more = notices_.size() > kNoticesShown;
    ui::ShowReport(QMessageBox::Warning,
                   tr("Имена некоторых файлов сохранены в архиве сокращёнными."),
                   notices_.mid(0, kNoticesShown).join(u'\n') +
                       (more ? tr("\nВсего: %1.").arg(notices_.size()) : QString()),
                   more ? notices_.join(u'\n') : QString());
  }
  notices_.clear();
  // The files are in the archive now: the list is done with, and so is
  // the window.
  const bool appended = std::exchange(appended_, false);
  if (appended) model_->RemoveAll();
  emit PackFinished();
  if (close_when_idle_ || appended) {
    close_when_idle_ = false;
    QDialog::reject();
  }
}

void TForm2::reject() {
  if (Busy()) {
    close_when_idle_ = true;
    worker_.Cancel();
    return;
  }
  QDialog::reject();
}

void TForm2::UpdateActions() {
  const bool busy = Busy();
  for (QWidget* widget : {static_cast<QWidget*>(BitBtn1), static_cast<QWidget*>(BitBtn2),
                          static_cast<QWidget*>(BitBtn3), static_cast<QWidget*>(BitBtn4),
                          static_cast<QWidget*>(ListView1)}) {
    widget->setEnabled(!busy);
  }
  for (QAction* action : {add_action_, remove_action_, pack_action_}) action->setEnabled(!busy);
}

}  // namespace unit2
