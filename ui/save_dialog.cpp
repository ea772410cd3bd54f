#include "save_dialog.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>

#include "app/texts.h"
#include "completion_popup.h"
#include "error_box.h"
#include "translation.h"

namespace ui {

QString ArchiveFileName(const QString& name) {
  return QString::fromStdU16String(app::ArchiveFileName(name.toStdU16String()));
}

ArchiveSaveDialog::ArchiveSaveDialog(QWidget* parent, const QString& caption)
    : QFileDialog(parent, caption) {
  setOption(QFileDialog::DontUseNativeDialog);
  setAcceptMode(QFileDialog::AcceptSave);
  setFileMode(QFileDialog::AnyFile);
  setNameFilter(Translated("ui::ArchiveSaveDialog", app::kArchiveFilter));
  // The question is asked here, about the name that will be written, not
  // by the dialog about the name typed.
  setOption(QFileDialog::DontConfirmOverwrite);
  HideCompletionWhenDone(this);
}

void ArchiveSaveDialog::accept() {
  auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  const QString typed = edit != nullptr ? edit->text().trimmed() : QString();
  // Nothing typed, "..", or a name ending in a separator: the dialog moves
  // between folders as usual.
  if (typed.isEmpty() || typed == QStringLiteral("..") || typed.endsWith(u'/') ||
      typed.endsWith(QDir::separator())) {
    QFileDialog::accept();
    return;
  }
  const QString chosen = QFileInfo(directory(), typed).absoluteFilePath();
  const QFileInfo archive(ArchiveFileName(chosen));
  // The name of a folder, as typed or as "x.MAF": go into it, as the
  // dialog's button ("Открыть") says.
  for (const QFileInfo& folder : {QFileInfo(chosen), archive}) {
    if (!folder.isDir()) continue;
    setDirectory(folder.absoluteFilePath());
    if (edit != nullptr) edit->clear();
    return;
  }
  if (archive.exists()) {
    QMessageBox question(QMessageBox::Question, windowTitle(),
                         tr("Файл «%1» уже существует.\nЗаменить его?").arg(archive.fileName()),
                         QMessageBox::Yes | QMessageBox::No, this);
    question.setDefaultButton(QMessageBox::No);
    AddLatinMnemonics(question);
    if (question.exec() != QMessageBox::Yes) return;
  }
  archive_path_ = QDir::cleanPath(archive.absoluteFilePath());
  QDialog::accept();
}

}  // namespace ui
