// The main window: opens a MAF archive and lists its members, extracts them
// (all, or those selected) into a folder, opens one with the desktop's
// application for it, lets them be dragged out, tests the archive, deletes
// members from it, reads the names in a code page of the user's choice, and
// asks for the packer window (for a new archive, or to add files to this
// one).
#pragma once

#include <QIcon>
#include <QMainWindow>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/texts.h"
#include "archive_model.h"
#include "dropped_files.h"
#include "filter_bar.h"
#include "jobs.h"
#include "maf/check.h"
#include "maf/codepage.h"
#include "maf/reader.h"
#include "maf/salvage.h"
#include "maf/survey.h"
#include "opened_members.h"
#include "progress_estimate.h"
#include "report_view.h"
#include "status_panels.h"
#include "worker.h"

class QAction;
class QActionGroup;
class QCloseEvent;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QFileDialog;
class QLabel;
class QMenu;
class QProgressBar;
class QStatusBar;
class QTemporaryDir;
class QToolBar;
class QToolButton;
namespace ui {
class RecentArchivesMenu;
}

namespace unit1 {

// The archive open in the main window, whose entries maf::FileTable holds
// and the list shows; empty when none is open.
extern std::filesystem::path ArchiveName;

// The status texts every front end shows (app/texts.h).
using app::kDamagedText;
using app::kDeleteFailedText;
using app::kDeleteStoppedText;
using app::kDeletingText;
using app::kDoneText;
using app::kExtractingText;
using app::kFailedText;
using app::kRenamedText;
using app::kRenameFailedText;
using app::kRenameStoppedText;
using app::kRenamingText;
using app::kSoundText;
using app::kStoppedText;
using app::kTestingText;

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

  // Reads the open archive again after it has been changed in place and
  // lists it, in the code page chosen for it. A failure shows the message
  // box and leaves no archive open.
  void ReloadArchive();

  // Opens the archive the program was started with (`arguments` as
  // QApplication::arguments() gives them: the program, then the archive),
  // as the desktop does on a double click on a .MAF file. A failure shows
  // the message box and leaves the window with no archive open.
  void OpenStartArchive(const QStringList& arguments);

  // Opens the archive at `path` chosen from the recent archives, as the
  // open command does; a failure shows the message box.
  void OpenRecentArchive(const QString& path);
  // Shows what the open archive is: its path, members, sizes, code page
  // and whether it was found damaged ("Свойства архива").
  void ShowProperties();

  // Makes the archive a pack has just written the open one and lists it;
  // LtvIndex becomes the number of rows listed. A failure shows the message
  // box and leaves no archive open.
  void ShowPackedArchive(const QString& archive);

  // Extracts the selected members, or all when none is selected, into a new
  // folder named after the archive inside `destination`; with `full_paths`,
  // each below the folders stored in its name.
  void ExtractTo(const std::filesystem::path& destination, bool full_paths = false);

  // Asks whether to delete the selected members from the archive, and
  // deletes them if so; the archive is then listed again. A failure or a
  // stop leaves the archive, and the list, as they were.
  void DeleteSelected();

  // Renames `member` in the archive: its display name becomes `name`, the
  // folders of its stored name stay. A name with a separator, or one the
  // archive's code page cannot hold, is refused in a box before anything is
  // written; the archive is listed again once the member has its name.
  void RenameMember(std::size_t member, const QString& name);

  // Lists the names in `code_page`, and extracts them so, until another
  // archive is opened.
  void SetCodePage(maf::CodePage code_page);
  maf::CodePage CodePage() const { return model_->code_page(); }
  // Chooses the code page the detector finds for the names of the open
  // archive; when it finds none for sure, the default one, and says so.
  void DetectCodePage();

  // Extracts the member of `index` (a row of ListView1) into a private
  // temporary folder and opens it with the desktop's application for it.
  // Each save of that file in its application is offered for the archive
  // (asked once a job that runs has ended): the member gets the file's
  // bytes, in its place and under its name, as long as that archive is
  // still the open one and still has the member there. The folder goes
  // when the window does, except files whose saves are not in the archive
  // (one that failed, or one still to be asked about), which stay.
  void OpenMember(const QModelIndex& index);

  // Tests the open archive and shows what it found.
  void TestArchive();

  // True while a job (extracting, opening a member, testing, deleting) runs.
  bool Busy() const { return worker_.busy(); }

  // The text of the status bar's message panel: what the last command
  // did, or what is under way.
  QString StatusText() const;
  // The status bar's archive panels: "photos.MAF — 3 файла, 534 bytes";
  // empty while no archive is open.
  QString ArchiveSummary() const;
  // The folder the last extraction wrote to; empty before one is done.
  QString ExtractedFolder() const { return extracted_folder_; }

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
  ui::FilterBar* FilterBar1;  // above the list while filtering
  ui::ReportView* ListView1;
  QStatusBar* StatusBar1;
  ui::StatusPanels* StatusPanels1;  // the status bar's panels
  QProgressBar* ProgressBar1;
  // Made on first use: a file dialog starts reading its folder (and the
  // file types of its entries) as soon as it exists, which would cost the
  // window seconds at start-up in a large folder.
  QFileDialog* OpenDialog1();

 signals:
  // The add-files button was clicked: start-up shows the packer window.
  void AddFilesRequested();
  // Files are to be added to the open `archive`, whose names are in
  // `code_page`: start-up shows the packer window for that.
  void AddToArchiveRequested(const QString& archive, maf::CodePage code_page);
  // Files dropped on the window are offered for adding to the open
  // `archive` (as AddToArchiveRequested), or, with no archive open, for
  // packing into a new one: start-up shows the packer window with them.
  void AddDroppedRequested(const QString& archive, maf::CodePage code_page,
                           const QStringList& files);
  void PackDroppedRequested(const QStringList& files);
  // An extraction (or the opening of a member, or the making of a drag's
  // files) has ended: done, failed (after its message box) or stopped.
  void ExtractFinished();
  // A test has ended, after its message box.
  void TestFinished();
  // A deletion has ended: done (the archive listed again), failed (after
  // its message box) or stopped.
  void DeleteFinished();
  // A rename has ended, as a deletion does.
  void RenameFinished();
  // Putting an opened member's save back into the archive has ended: done
  // (the archive listed again), failed or refused (after its box) or
  // stopped.
  void ReplaceFinished();
  // The status bar's text has changed to `text`.
  void StatusTextChanged(const QString& text);

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // A .MAF file dropped on the window alone is opened; other files, or
  // several, are offered for adding to the open archive, or for a new one
  // when none is open.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  QFileDialog* open_dialog_ = nullptr;
  // What an extraction's end goes to: ExtractJob::Finished's receiver.
  using ExtractEnd = void (TForm1::*)(const ui::JobEnd&, const ui::Extraction&);

  void SetStatusText(const QString& text, const QString& tip = {});
  // Says in the message panel what an extraction would take: every member,
  // the rows selected, or the rows a filter shows.
  void ShowExtractionChoice();
  // What an extraction would take, for the status and the extract button:
  // `all` (every member), "выбранные: N" or "показанные: N".
  QString ExtractionChoice(const QString& all) const;
  // Narrows the list to the members whose names or folders hold `text`.
  void Filter(const QString& text);
  // Opens the folder of the last extraction with the desktop's file manager.
  void OpenExtractedFolder();
  void Extract();
  // `request` for those of its members that can be taken out of the open
  // archive, in the code page chosen for it; nullopt when it is damaged and
  // none of them can be.
  std::optional<ui::ExtractRequest> ForOpenArchive(ui::ExtractRequest request) const;
  // Extracts the members of `request` that can be taken out as a job whose
  // end goes to `finish`; when none can, says so and ends at once.
  void StartExtract(ui::ExtractRequest request, ExtractEnd finish);
  // An extraction job for `request`, its progress shown in the window.
  std::unique_ptr<ui::ExtractJob> MakeExtractJob(ui::ExtractRequest request);
  void StartExtractJob(std::unique_ptr<ui::ExtractJob> job);
  // Runs `job`, whose finished signal the caller has connected; while it
  // runs the extract button stops it, under the name `stop_text`.
  void StartJob(std::unique_ptr<ui::Job> job, const QString& stop_text);
  // The progress bar at the start of a job that shows its progress.
  void ResetProgress();
  // Shows the speed and the time left of the job that runs, once they can
  // be told, as the tooltip of the message panel and of the progress bar.
  void ShowEstimate(qint64 done, qint64 total, qint64 bytes = -1);
  // Reads the archive at `path` and lists its names in `code_page`.
  void ReadAndList(const std::filesystem::path& path, maf::CodePage code_page);
  void MakeCodePageMenu();
  // The submenu that sorts the list by a column, or back to the archive's
  // order: the column titles' work, from the keyboard.
  void MakeSortMenu();
  // Opens the list's menu under the current row (Shift+F10, the menu key).
  void ShowListMenuAtCurrentRow();
  void ShowExtractProgress(qint64 done, qint64 total, qint64 member);
  // The ends of the jobs, one for each kind, after which the window closes
  // if it was asked to while the job ran.
  void FinishExtract(const ui::JobEnd& end, const ui::Extraction& extraction);
  void FinishOpenMember(const ui::JobEnd& end, const ui::Extraction& extraction);
  // Says that the desktop has no application for the member `file`
  // extracted to be opened, offering its chooser of applications where it
  // has one.
  void ShowNoApplication(const QString& file);
  void FinishTest(const ui::JobEnd& end, const maf::ArchiveCheck& check);
  void FinishDelete(const ui::JobEnd& end);
  void FinishRename(const ui::JobEnd& end, std::size_t member);
  // Saving opened members back (save_back.cpp). Watches `file`, just
  // extracted from opening_member_ for opening.
  void WatchOpenedMember(const QString& file);
  // Asks about the saves that wait, one after the other, unless a job runs
  // or a question is already up.
  void AskWaitingSaves();
  void AskToSaveBack(const QString& file);
  // True while the open archive is the one `member` came from, with that
  // member at its place.
  bool StillOpen(const ui::OpenedMember& member) const;
  // Says that the save of `file` was not put back since the archive
  // `member` came from is no longer open or no longer holds it there.
  void ShowNotSavedBack(const ui::OpenedMember& member, const QString& file);
  void FinishReplace(const ui::JobEnd& end, bool matched, const QString& file);
  // Shows the progress of a job that rewrites the archive.
  void ShowWriteProgress(qint64 done, qint64 total);
  // Shows how an extraction ended in the status bar (`done_text` with its
  // `tip` when it was done, "Готово" by default), the progress bar and,
  // for a failure, a message box; true when it was done.
  bool ShowExtractEnd(const ui::JobEnd& end, const QString& done_text = {},
                      const QString& tip = {});
  void CloseIfAsked();
  void ShowCheck(const maf::ArchiveCheck& check);
  void ShowDamage(const maf::ArchiveDamage& damage);
  // Shows the open archive, or none, in the status bar, and sets the
  // progress bar back to what a newly opened archive shows.
  void ShowOpenArchive();
  // Extracts `members` into a private temporary folder for a drag, as a job
  // while the window's events go on; returns the files made, or none when
  // the job failed or was stopped (Escape and letting go of the mouse
  // button stop it too).
  QList<QUrl> DragFiles(const std::vector<std::size_t>& members);
  std::filesystem::path TemporaryFolder();
  void UpdateActions();
  // What a drop of `files` would do now: nothing while a job runs.
  ui::DropUse DropUseNow(const QStringList& files) const;
  // Does with dropped files what DropUseNow says, once the drop is over.
  void UseDroppedFiles(const QStringList& files);

  ui::ArchiveModel* model_;
  ui::ArchiveSortProxy* proxy_;
  QAction* add_files_action_;
  QAction* open_action_;
  QAction* extract_action_;
  QAction* open_member_action_;
  QAction* open_folder_action_;
  QAction* test_action_;
  QAction* add_to_archive_action_;
  QAction* delete_action_;
  QAction* rename_action_;
  QAction* sort_action_;  // the submenu of sort orders
  QMenu* list_menu_;      // the list's context menu
  ui::RecentArchivesMenu* recent_menu_;
  QAction* properties_action_;
  QAction* code_page_action_;  // the submenu of code pages
  QActionGroup* code_pages_;
  QAction* detect_action_;
  QIcon extract_icon_;
  QIcon stop_icon_;
  QString extracted_folder_;
  bool close_when_idle_ = false;
  // The extract dialog's choice to keep the stored folders, for the next
  // time it is shown.
  bool full_paths_ = false;
  // The sort order the list had at the end of the last run, for the first
  // archive opened in this one; column -1 once used, or when it had none.
  std::pair<int, Qt::SortOrder> remembered_sort_{-1, Qt::AscendingOrder};
  std::unique_ptr<QTemporaryDir> temporary_;
  QString stop_text_;             // the extract button's text while a job runs
  ui::JobProgress job_progress_;  // the estimate for the job that runs
  // The member being extracted for opening, until it is watched.
  std::optional<std::size_t> opening_member_;
  bool asking_save_back_ = false;  // a question or box of saving back is up
  // Made with the first member opened; goes after the worker has stopped
  // and before the temporary folder, of which it keeps the unsaved files.
  std::unique_ptr<ui::OpenedMembers> opened_;
  ui::Worker worker_;
};

// The main window of the running program.
extern TForm1* Form1;

}  // namespace unit1
