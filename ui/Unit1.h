// The main window: opens a MAF archive and lists its members, extracts them
// (all, or those selected) into a folder, opens one with the desktop's
// application for it, lets them be dragged out, tests the archive, and asks
// for the packer window.
#pragma once

#include <QIcon>
#include <QMainWindow>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "archive_model.h"
#include "jobs.h"
#include "reader.h"
#include "report_view.h"
#include "salvage.h"
#include "worker.h"

class QAction;
class QCloseEvent;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QFileDialog;
class QLabel;
class QProgressBar;
class QStatusBar;
class QTemporaryDir;
class QToolBar;
class QToolButton;

namespace unit1 {

// The archive open in the main window, whose entries maf::FileTable holds
// and the list shows; empty when none is open.
extern std::filesystem::path ArchiveName;

inline constexpr char16_t kExtractingText[] = u"Извлекается файл - ";
inline constexpr char16_t kDoneText[] = u"Готово";
inline constexpr char16_t kStoppedText[] = u"Извлечение прервано";
inline constexpr char16_t kFailedText[] = u"Извлечение не удалось";
inline constexpr char16_t kTestingText[] = u"Проверяется архив";
inline constexpr char16_t kSoundText[] = u"Архив в порядке";
inline constexpr char16_t kDamagedText[] = u"Архив повреждён";

// "1 файл", "3 файла", "5 файлов".
QString FilesText(std::int64_t count);

class TForm1 : public QMainWindow {
  Q_OBJECT

 public:
  static constexpr QSize kClientSize{483, 367};

  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  // Opens the archive at `path`: has the reader read its directory into
  // maf::FileTable and lists it. A damaged archive is read as far as it
  // goes: a box says what is damaged, and the list shows the members whose
  // records are whole, those that cannot be taken out greyed, with the
  // reason as a tooltip; extraction writes only the others. Throws what
  // maf::ReadArchive throws when not even one record can be read; no
  // archive is open then.
  void OpenArchive(const std::filesystem::path& path);

  // Opens the archive the program was started with (`arguments` as
  // QApplication::arguments() gives them: the program, then the archive),
  // as the desktop does on a double click on a .MAF file. A failure shows
  // the message box and leaves the window with no archive open.
  void OpenStartArchive(const QStringList& arguments);

  // Makes the archive a pack has just written the open one and lists it;
  // LtvIndex becomes the number of rows listed. A failure shows the message
  // box and leaves no archive open.
  void ShowPackedArchive(const QString& archive);

  // Extracts the selected members, or all when none is selected, into a new
  // folder named after the archive inside `destination`.
  void ExtractTo(const std::filesystem::path& destination);

  // Extracts the member of `index` (a row of ListView1) into a private
  // temporary folder and opens it with the desktop's application for it.
  // The folder goes when the window does.
  void OpenMember(const QModelIndex& index);

  // Tests the open archive and shows what it found.
  void TestArchive();

  // True while a job (extracting, opening a member, testing) runs.
  bool Busy() const { return worker_.busy(); }

  // The text of the status bar's one panel.
  QString StatusText() const;

  // The list's models: the open archive's entries, and their sorted view.
  ui::ArchiveModel* Model() const { return model_; }
  ui::ArchiveSortProxy* SortedModel() const { return proxy_; }

  void FormCreate();
  void ToolButton2Click();  // add files: asks for the packer window
  void ToolButton4Click();  // open an archive
  void ToolButton6Click();  // extract, or stop the job that runs

  // Rows the last pack put into ListView1.
  std::int32_t LtvIndex = 0;

  QWidget* Panel2;
  QToolBar* ToolBar1;
  QToolButton* ToolButton2;
  QToolButton* ToolButton4;
  QToolButton* ToolButton6;
  ui::ReportView* ListView1;
  QStatusBar* StatusBar1;
  QProgressBar* ProgressBar1;
  QFileDialog* OpenDialog1;

 signals:
  // The add-files button was clicked: start-up shows the packer window.
  void AddFilesRequested();
  // An extraction (or the opening of a member) has ended: done, failed
  // (after its message box) or stopped.
  void ExtractFinished();
  // A test has ended, after its message box.
  void TestFinished();
  // The status bar's text has changed to `text`.
  void StatusTextChanged(const QString& text);

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // A .MAF file dropped on the window is opened.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  enum class JobKind { kExtract, kOpenMember, kTest };

  void SetStatusText(const QString& text);
  void Extract();
  void StartExtract(std::filesystem::path destination, std::string folder_name,
                    std::vector<std::size_t> members, JobKind kind);
  void ShowExtractProgress(qint64 done, qint64 total, qint64 member);
  void FinishJob();
  void ShowCheck(const maf::ArchiveCheck& check);
  void ShowDamage(const maf::ArchiveDamage& damage);
  // The request to extract `members` of the open archive, without those
  // that are damaged; none when all of them are.
  std::optional<ui::ExtractRequest> Request(std::vector<std::size_t> members,
                                            std::filesystem::path destination,
                                            std::string folder_name) const;
  // Lists what the reader read last, or nothing, and sets the status text
  // and the progress bar back to what a newly opened archive shows.
  void ShowOpenArchive();
  QList<QUrl> DragFiles(const std::vector<std::size_t>& members);
  std::filesystem::path TemporaryFolder();
  void UpdateActions();
  // The archive a drag carries, or empty when it carries anything else.
  QString DroppedArchive(const QDropEvent* event) const;

  ui::ArchiveModel* model_;
  ui::ArchiveSortProxy* proxy_;
  QAction* add_files_action_;
  QAction* open_action_;
  QAction* extract_action_;
  QAction* open_member_action_;
  QAction* test_action_;
  QIcon extract_icon_;
  QIcon stop_icon_;
  QLabel* status_panel_;
  bool close_when_idle_ = false;
  std::unique_ptr<QTemporaryDir> temporary_;
  // Why each member of the open archive cannot be taken out, when it is
  // damaged; empty when every member can.
  std::vector<std::string> lost_;
  // What the job that runs has brought so far.
  JobKind job_kind_ = JobKind::kExtract;
  std::exception_ptr failure_;
  QString extracted_;  // the first file an extraction wrote
  std::optional<maf::ArchiveCheck> check_;
  ui::Worker worker_;
};

// The main window of the running program.
extern TForm1* Form1;

}  // namespace unit1
