/*
 * Builds and runs a modal box listing what is known of an open archive, one read-only label per
 * row, with only a Close button. Every row except the archive's size on disk comes from the
 * ArchiveFacts the caller filled in. That size is read from the file as the box opens.
 */
#include "archive_properties.h"

#include <QCoreApplication>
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
  // The text can be selected and wraps, so a long path can be copied and does not widen the box;
  // the form takes the label as the row is added.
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
  dialog.setWindowTitle(QCoreApplication::translate("ui", "Свойства архива"));
  auto* layout = new QVBoxLayout(&dialog);
  auto* form = new QFormLayout;
  layout->addLayout(form);

  // The file is checked now, not when the archive was opened, so one deleted or replaced by a
  // non-file since then gives the row saying the archive file is gone.
  const QFileInfo file(facts.path);
  AddRow(form, QCoreApplication::translate("ui", "Архив:"), QStringLiteral("Path"),
         QDir::toNativeSeparators(facts.path));
  AddRow(form, QCoreApplication::translate("ui", "Содержит:"), QStringLiteral("Members"),
         unit1::FilesText(facts.members));
  AddRow(form, QCoreApplication::translate("ui", "Размер файлов:"), QStringLiteral("Size"),
         SizeText(facts.size));
  AddRow(form, QCoreApplication::translate("ui", "Размер архива:"), QStringLiteral("FileSize"),
         file.isFile() ? SizeText(file.size())
                       : QCoreApplication::translate("ui", "файла архива больше нет"));
  AddRow(form, QCoreApplication::translate("ui", "Кодировка имён:"), QStringLiteral("CodePage"),
         facts.code_page);
  // When damaged, the row shows the recoverable count as FilesText words against the plain listed
  // count, for example 3 of 5.
  AddRow(form, QCoreApplication::translate("ui", "Состояние:"), QStringLiteral("State"),
         facts.damaged
             ? QCoreApplication::translate("ui", "повреждён, извлечь можно %1 из %2")
                   .arg(unit1::FilesText(facts.recoverable), QString::number(facts.members))
             : QCoreApplication::translate("ui", "в порядке (при открытии)"));

  // Close has the reject role, so its rejected signal ends exec().
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  dialog.exec();
}

}  // namespace ui
