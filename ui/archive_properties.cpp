#include "archive_properties.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "Unit1.h"
#include "qt_text.h"

namespace ui {

namespace {

void AddRow(QFormLayout* form, const QString& title, const QString& name, const QString& value) {
  auto* label = new QLabel(value);
  label->setObjectName(name);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  label->setWordWrap(true);
  form->addRow(title, label);
}

}  // namespace

void ShowArchiveProperties(QWidget* parent, const ArchiveFacts& facts) {
  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("ArchiveProperties"));
  dialog.setWindowTitle(QStringLiteral("Свойства архива"));
  auto* layout = new QVBoxLayout(&dialog);
  auto* form = new QFormLayout;
  layout->addLayout(form);

  const QFileInfo file(facts.path);
  AddRow(form, QStringLiteral("Архив:"), QStringLiteral("Path"),
         QDir::toNativeSeparators(facts.path));
  AddRow(form, QStringLiteral("Содержит:"), QStringLiteral("Members"),
         unit1::FilesText(facts.members));
  AddRow(form, QStringLiteral("Размер файлов:"), QStringLiteral("Size"), SizeText(facts.size));
  AddRow(form, QStringLiteral("Размер архива:"), QStringLiteral("FileSize"),
         file.isFile() ? SizeText(file.size()) : QStringLiteral("файла архива больше нет"));
  AddRow(form, QStringLiteral("Кодировка имён:"), QStringLiteral("CodePage"), facts.code_page);
  AddRow(form, QStringLiteral("Состояние:"), QStringLiteral("State"),
         facts.damaged
             ? QStringLiteral("повреждён, извлечь можно %1 из %2")
                   .arg(unit1::FilesText(facts.recoverable), QString::number(facts.members))
             : QStringLiteral("в порядке (при открытии)"));

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  dialog.exec();
}

}  // namespace ui
