#include "Unit2.h"

#include <QAction>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QProgressDialog>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "Unit1.h"
#include "codepage.h"
#include "error_box.h"
#include "file_io.h"
#include "form_look.h"
#include "qt_text.h"

namespace unit2 {

maf::PathList PathList;
std::int32_t RowCount = 0;
TForm2* Form2 = nullptr;

namespace {

constexpr int kProgressSteps = 1000;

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

QFileDialog* MakeFileDialog(QWidget* parent, const QString& name, const QString& caption,
                            const QString& filter) {
  auto* dialog = new QFileDialog(parent, caption);
  dialog->setObjectName(name);
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setNameFilter(filter);
  return dialog;
}

}  // namespace

TForm2::TForm2(QWidget* parent) : QDialog(parent) {
  Form2 = this;
  setWindowTitle(QStringLiteral("Добавление файлов в архив"));
  setWindowFlags(Qt::Dialog | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  ui::ApplyFormLook(this, QSize(561, 244));

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  Panel2 = new QWidget(this);
  auto* list_layout = new QVBoxLayout(Panel2);
  list_layout->setContentsMargins(0, 0, 0, 0);
  ListView1 = new ui::ReportListView({{QStringLiteral("Имя файла"), 180},
                                      {QStringLiteral("Размер файла"), 100},
                                      {QStringLiteral("Путь"), 130}},
                                     QAbstractItemView::ExtendedSelection, Panel2);
  list_layout->addWidget(ListView1);
  layout->addWidget(Panel2, 1);

  Panel1 = new QWidget(this);
  Panel1->setFixedWidth(131);
  BitBtn1 = AddButton(Panel1, QStringLiteral("Добавить"), QRect(2, 9, 125, 25));
  BitBtn2 = AddButton(Panel1, QStringLiteral("Удалить"), QRect(3, 40, 124, 25));
  BitBtn3 = AddButton(Panel1, QStringLiteral("Удалить все"), QRect(3, 71, 124, 25));
  BitBtn4 = AddButton(Panel1, QStringLiteral("Запаковать"), QRect(4, 102, 123, 25));
  layout->addWidget(Panel1);

  connect(BitBtn1, &QPushButton::clicked, this, &TForm2::BitBtn1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &TForm2::BitBtn2Click);
  connect(BitBtn3, &QPushButton::clicked, this, &TForm2::BitBtn3Click);
  connect(BitBtn4, &QPushButton::clicked, this, &TForm2::BitBtn4Click);

  // Insert adds, as in file managers; Ctrl+O is the desktop's "open" for
  // picking files. Removing everything has no key: it is one press from
  // losing the whole list.
  add_action_ = AddKeys(this, BitBtn1, QStringLiteral("Добавить файлы в список"),
                        {QKeySequence(Qt::Key_Insert), QKeySequence(QKeySequence::Open)});
  remove_action_ = AddKeys(this, BitBtn2, QStringLiteral("Удалить выбранные файлы из списка"),
                           {QKeySequence(QKeySequence::Delete)});
  BitBtn3->setToolTip(QStringLiteral("Удалить все файлы из списка"));
  pack_action_ = AddKeys(this, BitBtn4, QStringLiteral("Запаковать файлы списка в архив"),
                         {QKeySequence(QKeySequence::Save)});

  ListView1->AcceptFileDrops([this](const QStringList&) { return !Busy(); },
                             [this](const QStringList& files) {
                               if (!Busy()) ui::Guarded([&] { AddFiles(files); });
                             });

  setTabOrder(BitBtn1, BitBtn2);
  setTabOrder(BitBtn2, BitBtn3);
  setTabOrder(BitBtn3, BitBtn4);
  setTabOrder(BitBtn4, ListView1);

  // "*" rather than "*.*": outside Windows "*.*" matches only names with a dot.
  OpenDialog1 = MakeFileDialog(this, QStringLiteral("OpenDialog1"), QStringLiteral("Добавить файл"),
                               QStringLiteral("All Files (*)"));
  OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
  OpenDialog1->setFileMode(QFileDialog::ExistingFiles);

  SaveDialog1 =
      MakeFileDialog(this, QStringLiteral("SaveDialog1"), QStringLiteral("Сохранить архив"),
                     QStringLiteral("Архив MAF (*.MAF)"));
  SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
  SaveDialog1->setFileMode(QFileDialog::AnyFile);
  // The name gets ".MAF" appended, so the file chosen is never the one
  // written: asking about overwriting it would ask about the wrong file.
  SaveDialog1->setOption(QFileDialog::DontConfirmOverwrite);

  FormCreate();
}

TForm2::~TForm2() {
  if (Form2 == this) Form2 = nullptr;
}

void TForm2::FormCreate() {
  RowCount = 0;
  PathList.clear();
}

void TForm2::FormShow() {
  // The rows and their paths from an earlier showing stay, paired, so that
  // what the list shows is what a pack writes.
  BitBtn1->setFocus();
}

void TForm2::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TForm2::BitBtn1Click() {
  ui::Guarded([this] {
    if (Busy()) return;
    if (OpenDialog1->exec() != QDialog::Accepted) return;
    AddFiles(OpenDialog1->selectedFiles());
  });
}

void TForm2::AddFiles(const QStringList& files) {
  QList<QStringList> rows;
  rows.reserve(files.size());
  // Rows are added in one go, also when a file fails, so that the list
  // and PathList stay paired.
  const auto add_rows = [&] {
    ListView1->AddRows(rows);
    RowCount += static_cast<std::int32_t>(rows.size());
  };
  try {
    for (const QString& text : files) {
      const std::filesystem::path path = ui::TextPath(text);
      // Opened like an archive, so that a failure reads "Cannot open file ...".
      maf::File file = maf::File::OpenForReading(path, maf::FileRole::kArchive);
      const auto size = static_cast<std::int64_t>(file.opened_size());
      PathList.push_back(path);
      rows.append(
          {ui::DisplayNameText(maf::PathToUtf16(path)), ui::SizeText(size), ui::PathText(path)});
    }
  } catch (...) {
    add_rows();
    throw;
  }
  add_rows();
}

void TForm2::BitBtn2Click() {
  ui::Guarded([this] {
    if (Busy()) return;
    const QList<int> rows = ListView1->SelectedRows();
    if (rows.isEmpty()) return;
    ListView1->RemoveRows(rows);
    // PathList loses the same entries, in one pass.
    std::vector<bool> removed(PathList.size(), false);
    for (const int row : rows) removed[static_cast<std::size_t>(row)] = true;
    std::size_t index = 0;
    std::erase_if(PathList, [&](const std::filesystem::path&) { return removed[index++]; });
    RowCount -= static_cast<std::int32_t>(rows.size());
  });
}

void TForm2::BitBtn3Click() {
  ui::Guarded([this] {
    if (Busy()) return;
    ListView1->RemoveAllRows();
    RowCount = 0;
    PathList.clear();
  });
}

void TForm2::BitBtn4Click() {
  ui::Guarded([this] {
    if (Busy()) return;
    if (SaveDialog1->exec() != QDialog::Accepted) return;
    // ".MAF" is appended whatever the chosen name ends with.
    const std::filesystem::path archive =
        ui::TextPath(SaveDialog1->selectedFiles().value(0) + QStringLiteral(".MAF"));

    progress_ = new QProgressDialog(this);
    progress_->setWindowTitle(windowTitle());
    progress_->setCancelButtonText(QStringLiteral("Отмена"));
    progress_->setRange(0, kProgressSteps);
    progress_->setMinimumDuration(500);
    progress_->setAutoClose(false);
    progress_->setAutoReset(false);
    progress_->setWindowModality(Qt::WindowModal);
    connect(progress_, &QProgressDialog::canceled, this, [this] { worker_.Cancel(); });
    progress_->setValue(0);

    worker_.Start(
        [this, archive, paths = PathList](ui::Worker& worker) {
          maf::WriteArchive(
              archive, paths,
              [&](std::uint64_t done, std::uint64_t total, std::string_view current) {
                const int step = total == 0 ? 0 : static_cast<int>(done * kProgressSteps / total);
                const QString name =
                    current.empty() ? QString() : ui::DisplayNameText(maf::Utf8ToUtf16(current));
                return worker.Report([this, step, name] {
                  if (!name.isEmpty())
                    progress_->setLabelText(QString::fromUtf16(kPackingText) + name);
                  progress_->setValue(step);
                });
              });
        },
        [this, archive](std::exception_ptr failure) { FinishPack(archive, std::move(failure)); });
    UpdateActions();
  });
}

void TForm2::FinishPack(const std::filesystem::path& archive, std::exception_ptr failure) {
  delete progress_;
  progress_ = nullptr;
  UpdateActions();
  ui::Guarded([&] {
    if (failure) std::rethrow_exception(failure);
    if (unit1::Form1 != nullptr) unit1::Form1->ShowPackedArchive(archive);
  });
  emit PackFinished();
}

void TForm2::reject() {
  if (Busy()) {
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
