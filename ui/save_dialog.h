// The dialog that asks for the name of an archive to write. ".MAF" is
// appended unless the name already ends in it (in any case); the name of a
// folder, typed with or without ".MAF", opens that folder, as the dialog's
// button says; and replacing an existing file is asked about, naming the
// file that would be replaced.
#pragma once

#include <QFileDialog>
#include <QString>

namespace ui {

// `name` with ".MAF" appended unless it ends in ".maf" in any case.
QString ArchiveFileName(const QString& name);

class ArchiveSaveDialog : public QFileDialog {
  Q_OBJECT

 public:
  ArchiveSaveDialog(QWidget* parent, const QString& caption);

  // The archive to write, once the dialog has been accepted.
  QString ArchivePath() const { return archive_path_; }

  void accept() override;

 private:
  QString archive_path_;
};

}  // namespace ui
