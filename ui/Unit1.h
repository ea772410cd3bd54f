// The main window: opens a MAF archive and lists its members, extracts them
// into a folder, and opens the packer window.
#pragma once

#include <QIcon>
#include <QMainWindow>
#include <cstdint>
#include <exception>
#include <filesystem>

#include "list_view.h"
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
class QToolBar;
class QToolButton;

namespace unit1 {

// The archive open in the main window, whose entries maf::FileTable holds
// and the list shows; empty when none is open.
extern std::filesystem::path ArchiveName;

inline constexpr char16_t kExtractingText[] = u"Извлекается файл - ";
inline constexpr char16_t kDoneText[] = u"Готово";
inline constexpr char16_t kStoppedText[] = u"Извлечение прервано";

class TForm1 : public QMainWindow {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  // Opens the archive at `path`: reads its directory into maf::FileTable and
  // lists it. Throws what maf::ReadArchive throws; no archive is open then.
  void OpenArchive(const std::filesystem::path& path);

  // Opens the archive the program was started with (`arguments` as
  // QApplication::arguments() gives them: the program, then the archive),
  // as the desktop does on a double click on a .MAF file. A failure shows
  // the message box and leaves the window with no archive open.
  void OpenStartArchive(const QStringList& arguments);

  // Makes the archive a pack has just written the open one: reads its
  // directory back into maf::FileTable, lists it and sets LtvIndex to the
  // rows listed. Throws what maf::ReadDirectory throws; the window is then
  // unchanged.
  void ShowPackedArchive(const std::filesystem::path& archive);

  // True while an extraction runs.
  bool Busy() const { return worker_.busy(); }

  // The text of the status bar's one panel.
  QString StatusText() const;

  void FormCreate();
  void ToolButton2Click();  // add files: shows the packer window
  void ToolButton4Click();  // open an archive
  void ToolButton6Click();  // extract, or stop the extraction that runs

  // Rows the last pack put into ListView1.
  std::int32_t LtvIndex = 0;

  QWidget* Panel2;
  QToolBar* ToolBar1;
  QToolButton* ToolButton2;
  QToolButton* ToolButton4;
  QToolButton* ToolButton6;
  ui::ReportListView* ListView1;
  QStatusBar* StatusBar1;
  QProgressBar* ProgressBar1;
  QFileDialog* OpenDialog1;

 signals:
  // An extraction has ended: done, failed (after its message box) or stopped.
  void ExtractFinished();

 protected:
  void closeEvent(QCloseEvent* event) override;
  // A .MAF file dropped on the window is opened.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void Extract();
  void FinishExtract(std::exception_ptr failure);
  void FillList();
  void UpdateActions();
  // The archive a drag carries, or empty when it carries anything else.
  QString DroppedArchive(const QDropEvent* event) const;

  QAction* add_files_action_;
  QAction* open_action_;
  QAction* extract_action_;
  QIcon extract_icon_;
  QIcon stop_icon_;
  QLabel* status_panel_;
  bool close_when_idle_ = false;
  ui::Worker worker_{this};
};

extern TForm1* Form1;

}  // namespace unit1
