// The main window's list as a view over the open archive: a table model
// that adapts the entry table the library's reader fills (maf::FileTable),
// column by column, and a proxy that sorts it for the eye.
#pragma once

#include <QAbstractTableModel>
#include <QCollator>
#include <QItemSelection>
#include <QList>
#include <QSortFilterProxyModel>
#include <QStringList>
#include <QUrl>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "maf/codepage.h"

namespace ui {

// What a role of the models holds for sorting: the caption, or the size as
// a number.
inline constexpr int kSortRole = Qt::UserRole + 1;

class ArchiveModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { kName, kSize, kColumnCount };

  // Makes the files a drag of `members` carries and returns them; an empty
  // list refuses the drag.
  using DragFiles = std::function<QList<QUrl>(const std::vector<std::size_t>& members)>;

  explicit ArchiveModel(QObject* parent = nullptr);

  // Shows the entries the reader put into maf::FileTable last, with their
  // display names, read in code_page(), as captions. `lost` says why the
  // member at each position cannot be taken out of a damaged archive
  // (empty for those that can), or is empty when all can: those rows are
  // greyed, with the reason as their tooltip.
  void Reload(const std::vector<std::string>& lost = {});
  // The code page the stored names are read in; Reload shows them in it.
  maf::CodePage code_page() const { return code_page_; }
  void SetCodePage(maf::CodePage code_page) { code_page_ = code_page; }
  // Shows no archive.
  void Clear();

  // The caption of `row` (its display name unless the user edited it).
  QString Caption(int row) const { return captions_.value(row); }
  // The size of the member of `row` as its record gives it.
  std::int32_t Size(int row) const;
  // The display name of `member`, as the status bar names it.
  QString DisplayName(std::size_t member) const;
  // False for a member of a damaged archive whose data cannot be read.
  bool Recoverable(std::size_t member) const {
    return member >= static_cast<std::size_t>(lost_.size()) || lost_[member].isEmpty();
  }
  // The sum of the members' sizes.
  std::uint64_t TotalSize() const { return total_size_; }

  void SetDragFiles(DragFiles drag_files) { drag_files_ = std::move(drag_files); }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // Only the caption can be edited; the edit changes nothing else.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

  QStringList mimeTypes() const override;
  // Extracts the members of `indexes` to temporary copies and carries
  // those files; null when there are none or they could not be made.
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

 private:
  QStringList captions_;
  QStringList lost_;  // as Reload was given it, each reason a sentence
  std::uint64_t total_size_ = 0;
  maf::CodePage code_page_ = maf::CodePage::Default();
  DragFiles drag_files_;
};

// Sorts the archive's rows by name (as the user's language orders words) or
// by size (as numbers), stably; sort(-1) brings back directory order.
class ArchiveSortProxy : public QSortFilterProxyModel {
  Q_OBJECT

 public:
  explicit ArchiveSortProxy(QObject* parent = nullptr);

 protected:
  // Compares captions with one collator and sizes as numbers, straight
  // from the archive's model: a million rows take some twenty million
  // comparisons, too many to make each through data() and QVariant.
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

 private:
  QCollator collator_;
};

// The row numbers a selection covers, ascending and each once. Read from the
// selection's ranges: QItemSelectionModel::selectedRows() compares each row
// with those found before, which is slow for long selections.
std::vector<int> SelectedRows(const QItemSelection& selection);

}  // namespace ui
