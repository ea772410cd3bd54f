// The packer window: gathers files into a list, one at a time, and packs
// them into a new MAF archive, which then becomes the main window's open
// archive.
#pragma once

#include <QDialog>
#include <cstdint>
#include <exception>
#include <filesystem>

#include "list_view.h"
#include "worker.h"
#include "writer.h"

class QAction;
class QFileDialog;
class QProgressDialog;
class QPushButton;
class QShowEvent;

namespace unit2 {

// The full paths to pack; entry i belongs to row i of the list.
extern maf::PathList PathList;
// The number of rows in the list.
extern std::int32_t RowCount;

inline constexpr char16_t kPackingText[] = u"Упаковывается файл - ";

class TForm2 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm2(QWidget* parent = nullptr);
  ~TForm2() override;

  // True while a pack runs.
  bool Busy() const { return worker_.busy(); }

  void FormCreate();
  void FormShow();
  void BitBtn1Click();  // add a file
  void BitBtn2Click();  // remove the selected rows
  void BitBtn3Click();  // remove all rows
  void BitBtn4Click();  // pack

  // Adds each file as a row of its own, in order, as "Добавить" does for
  // one. Throws maf::OpenError for the first file that cannot be opened (a
  // folder among them); the files before it stay added. Files dropped on
  // the list come here too.
  void AddFiles(const QStringList& files);

  // Closing the window while a pack runs stops the pack instead.
  void reject() override;

  QWidget* Panel1;
  QWidget* Panel2;
  QPushButton* BitBtn1;
  QPushButton* BitBtn2;
  QPushButton* BitBtn3;
  QPushButton* BitBtn4;
  ui::ReportListView* ListView1;
  QFileDialog* OpenDialog1;
  QFileDialog* SaveDialog1;

 signals:
  // A pack has ended: written, failed (after its message box) or stopped.
  void PackFinished();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FinishPack(const std::filesystem::path& archive, std::exception_ptr failure);
  void UpdateActions();

  // The buttons' commands on the keyboard.
  QAction* add_action_;
  QAction* remove_action_;
  QAction* pack_action_;
  QProgressDialog* progress_ = nullptr;
  ui::Worker worker_{this};
};

extern TForm2* Form2;

}  // namespace unit2
