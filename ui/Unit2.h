// The packer window: gathers files into a list, one at a time, and packs
// them into a new MAF archive, which it then announces (start-up hands it to
// the main window); or, when shown for an open archive, appends them to it.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <cstdint>
#include <exception>
#include <filesystem>

#include "app/texts.h"
#include "jobs.h"
#include "maf/codepage.h"
#include "maf/writer.h"
#include "packer_model.h"
#include "progress_estimate.h"
#include "report_view.h"
#include "save_dialog.h"
#include "worker.h"

class QAction;
class QFileDialog;
class QProgressBar;
class QProgressDialog;
class QPushButton;
class QResizeEvent;
class QShowEvent;

namespace unit2 {

using app::kPackingText;
// While files are added to an archive, its members are copied into the new
// one that takes its place.
inline constexpr char16_t kCopyingText[] = u"Копируется файл архива - ";

class TForm2 : public QDialog {
  Q_OBJECT

 public:
  static constexpr QSize kClientSize{561, 244};

  explicit TForm2(QWidget* parent = nullptr);
  ~TForm2() override;

  // True while a pack runs.
  bool Busy() const { return worker_.busy(); }

  // The full paths to pack, one per row in the rows' order, and the number
  // of rows: both held by the list's model.
  const maf::PathList& PathList() const { return model_->PathList(); }
  std::int32_t RowCount() const { return model_->RowCount(); }

  // From now on the pack command, "Добавить", appends the listed files to
  // `archive` (their names stored in `code_page`) instead of writing a new
  // archive; the caption names the archive. The list starts empty: the
  // files gathered for a new archive wait until the window packs one
  // again. Once the files are in the archive, the window closes.
  void AppendTo(const QString& archive, maf::CodePage code_page);
  // Back to packing into a new archive, "Запаковать", with the files
  // gathered for it; the files gathered for appending and not appended are
  // dropped.
  void PackNew();
  // The archive the pack command appends to; empty when it writes a new one.
  const std::filesystem::path& AppendTarget() const { return append_to_; }

  void FormCreate();
  void FormShow();
  void BitBtn1Click();  // add files
  void BitBtn2Click();  // remove the selected rows
  void BitBtn3Click();  // remove all rows
  void BitBtn4Click();  // pack, or append

  // Adds each file as a row of its own, in order, as "Добавить" does. A
  // file that cannot be packed (a folder, a file gone, a file of 2 GiB or
  // more) is left out and the others are added all the same; then the
  // files left out are told of: one in the box of its failure (what
  // maf::MeasureFileToPack throws), several listed in one box. Files
  // dropped on the list come here too.
  void AddFiles(const QStringList& files);

  // Closing the window while a pack runs stops the pack; the window closes
  // once it has stopped.
  void reject() override;

  QWidget* Panel1;
  QWidget* Panel2;
  QPushButton* BitBtn1;
  QPushButton* BitBtn2;
  QPushButton* BitBtn3;
  QPushButton* BitBtn4;
  ui::ReportView* ListView1;
  // Made on first use, as the main window's: a file dialog starts reading
  // its folder as soon as it exists.
  QFileDialog* OpenDialog1();
  ui::ArchiveSaveDialog* SaveDialog1();

 signals:
  // A pack has written the archive `archive`.
  void Packed(const QString& archive);
  // Files have been appended to the archive `archive`.
  void Appended(const QString& archive);
  // A pack (or an append) has ended: written, failed (after its message
  // box) or stopped.
  void PackFinished();
  // The user asked to end the program (Ctrl+Q).
  void QuitRequested();
  // The progress dialog's text has changed to `text`.
  void ProgressTextChanged(const QString& text);

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QFileDialog* open_dialog_ = nullptr;
  ui::ArchiveSaveDialog* save_dialog_ = nullptr;
  // Stores the file of `row` under `caption` when the name can be stored.
  void RenameRow(int row, const QString& caption);
  // The code page the list's names are stored in by the pack command.
  maf::CodePage PackCodePage() const;
  void StartPack(const std::filesystem::path& archive);
  void StartAppend();
  // Runs `job`, a pack or an append, with a progress dialog.
  void StartJob(std::unique_ptr<ui::WritingJob> job);
  // Shows the progress of a pack: `text` and the name of the file in hand.
  void ShowPackProgress(const QString& text, qint64 done, qint64 total, const QString& current);
  void FinishPack();
  void UpdateActions();

  ui::PackerModel* model_;
  // The buttons' commands on the keyboard.
  QAction* add_action_;
  QAction* remove_action_;
  QAction* pack_action_;
  QPointer<QProgressDialog> progress_;
  QProgressBar* progress_bar_ = nullptr;  // the progress dialog's, owned by it
  ui::JobProgress job_progress_;
  // What the pack that runs has brought so far.
  std::exception_ptr failure_;
  QStringList notices_;
  std::filesystem::path append_to_;
  maf::CodePage append_code_page_ = maf::CodePage::Default();
  // The files gathered for a new archive while the window appends.
  ui::PackerModel::Rows new_archive_rows_;
  bool appended_ = false;
  bool close_when_idle_ = false;
  bool shape_restored_ = false;  // at the first showing
  ui::Worker worker_;
};

// The packer window of the running program.
extern TForm2* Form2;

}  // namespace unit2
