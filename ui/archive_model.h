// The main window's list as a view over the open archive: a table model
// over app::OpenArchive, which keeps the entry table the library's reader
// fills (maf::FileTable) and decodes a name only when it is asked for, so
// that a million members cost no million strings; and a proxy that sorts
// and filters it for the eye through a permutation of the members and maps
// the rows the user selected to the members they stand for.
#pragma once

#include <QAbstractProxyModel>
#include <QAbstractTableModel>
#include <QCollator>
#include <QItemSelection>
#include <QList>
#include <QStringList>
#include <QUrl>
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/open_archive.h"
#include "maf/codepage.h"
#include "maf/format.h"
#include "maf/survey.h"

namespace ui {

// What a role of the models holds for sorting: the caption, or the size as
// a number.
inline constexpr int kSortRole = Qt::UserRole + 1;

// Members of the open archive to take out: their positions in the
// directory and, when the archive is damaged, their records as they were
// read when it was opened (its directory cannot be read whole again).
using MemberSet = app::MemberSet;

class ArchiveModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { kName, kSize, kFolder, kColumnCount };

  // Makes the files a drag of `members` carries and returns them; an empty
  // list refuses the drag.
  using DragFiles = std::function<QList<QUrl>(const std::vector<std::size_t>& members)>;

  explicit ArchiveModel(QObject* parent = nullptr);

  // Opens the archive at `path` with its names read in `code_page`: has the
  // reader read its directory into maf::FileTable as far as it goes and
  // shows every record read whole, with its display name as caption. The
  // members of a damaged archive that cannot be taken out are greyed, the
  // reason as their tooltip. Returns what is damaged (sound() when
  // nothing). Throws what maf::ReadArchiveAsFarAsItGoes throws, and
  // DamagedArchiveError when not even one record can be read; the model
  // shows no archive then.
  maf::ArchiveDamage Open(const std::filesystem::path& path, maf::CodePage code_page);
  // Shows the open archive's entries again, their names read in
  // code_page().
  void Reload();
  // The code page the stored names are read in; Reload shows them in it.
  maf::CodePage code_page() const { return archive_.code_page(); }
  void SetCodePage(maf::CodePage code_page);
  // Shows no archive.
  void Clear();

  // The open archive the rows stand for, row k for member k.
  const app::OpenArchive& Archive() const { return archive_; }

  // The caption of `row`: its member's display name.
  QString Caption(int row) const { return DisplayName(static_cast<std::size_t>(row)); }
  // The stored name of `member`, read in code_page().
  QString StoredName(std::size_t member) const;
  // The folder `member` was stored in: its stored name without the last
  // part (and without the separator before it, unless that is all the
  // folder is: "C:\\", "\\"); empty when it has none.
  QString Folder(std::size_t member) const;
  // True when the open archive is damaged: it can be read from, but not
  // changed.
  bool Damaged() const { return archive_.damaged(); }
  // The size of the member of `row` as its record gives it.
  std::int32_t Size(int row) const;
  // The display name of `member`, as the status bar names it.
  QString DisplayName(std::size_t member) const;
  // False for a member of a damaged archive whose data cannot be read.
  bool Recoverable(std::size_t member) const { return archive_.Recoverable(member); }
  // How many of the members shown can be taken out.
  std::size_t RecoverableCount() const { return archive_.RecoverableCount(); }
  // `members` (positions in the directory, in the order to take them out)
  // without those that cannot be taken out, with their records when the
  // archive is damaged; nullopt when it is and none of them can be.
  std::optional<MemberSet> RecoverableMembers(std::vector<std::size_t> members) const {
    return archive_.RecoverableMembers(std::move(members));
  }
  // The sum of the members' sizes.
  std::uint64_t TotalSize() const { return archive_.TotalSize(); }
  // The code page the detector finds for the stored names.
  maf::CodePageGuess GuessCodePage() const { return archive_.GuessCodePage(); }

  void SetDragFiles(DragFiles drag_files) { drag_files_ = std::move(drag_files); }

  // Keeps of `members` (positions in the directory, in any order, which
  // stays) those whose stored name (name and folders) holds `text`,
  // letters compared without regard to case. In a code page of one byte a
  // character the stored bytes are searched as they are, through a table
  // that folds each byte's letter, so that no name is decoded; otherwise
  // (or for a text with a letter the code page cannot write) the names are
  // decoded and case-folded once, on the first such search, and kept until
  // the archive is shown again.
  void KeepMatching(const QString& text, std::vector<std::uint32_t>& members) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  // The caption can be edited while the archive is sound: a new caption is
  // the member's new name in the archive.
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // The flags of every cell of `column`, which are the same for each row.
  Qt::ItemFlags ColumnFlags(int column) const;
  // Asks for the member of a caption edited to be renamed (RenameRequested)
  // and changes nothing itself: the caption changes once the archive has.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

  QStringList mimeTypes() const override;
  // Extracts the members of `indexes` to temporary copies and carries
  // those files; null when there are none, or they could not be made or
  // their making was stopped.
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

 signals:
  // The caption of `member` was edited to `name`, another text than its
  // display name.
  void RenameRequested(std::size_t member, const QString& name);

 private:
  // Forgets what was made from the names read before; inside a reset.
  void Forget();
  // The stored name of `member` decoded, from a one-name cache: a row is
  // asked for its caption, folder and tooltip one after the other.
  const QString& Stored(std::size_t member) const;
  // The byte of each byte's letter case-folded, or the byte itself for one
  // whose folded letter the code page cannot write; built for a code page
  // of one byte a character on the first search.
  const std::array<unsigned char, 256>& FoldTable() const;

  app::OpenArchive archive_;
  // The member whose stored name stored_ holds; none when past the end.
  mutable std::size_t stored_member_ = static_cast<std::size_t>(-1);
  mutable QString stored_;
  mutable std::array<unsigned char, 256> fold_table_{};
  mutable std::array<char16_t, 256> letters_{};  // each byte's letter
  mutable unsigned fold_code_page_ = 0;          // of fold_table_; 0: none built
  // The stored names case-folded, back to back, and where each starts (one
  // more than the members: the end of the last); empty until a search that
  // needs them.
  mutable QString folded_names_;
  mutable std::vector<std::uint32_t> folded_starts_;
  DragFiles drag_files_;
};

// Sorts the archive's rows by name or folder (as the user's language orders
// words) or by size (as numbers), stably, and shows only those whose names
// hold the filter's text; sort(-1) brings back directory order. The rows
// are a permutation of the members: a sort makes each member's sort key
// once and orders the members by their keys, and the filter keeps, in
// order, the members of the sorted permutation that match, so that a
// filter changed never sorts again.
class ArchiveSortProxy : public QAbstractProxyModel {
  Q_OBJECT

 public:
  explicit ArchiveSortProxy(QObject* parent = nullptr);

  // Takes an ArchiveModel.
  void setSourceModel(QAbstractItemModel* model) override;

  // The members (positions in the directory) that the rows of `selection`,
  // rows of this proxy, stand for, in directory order; when the selection
  // is empty, every member shown: all of them unless a filter is on.
  std::vector<std::size_t> SelectedMembers(const QItemSelection& selection) const;
  // The member that `index`, an index of this proxy, stands for.
  std::size_t Member(const QModelIndex& index) const;

  // Shows only the rows whose member's stored name holds `text` (names and
  // folders, without regard to case); empty shows every row. The rows keep
  // the order they are sorted in.
  void SetFilterText(const QString& text);
  const QString& FilterText() const { return filter_text_; }
  bool Filtering() const { return !filter_text_.isEmpty(); }

  // The column the rows are sorted by (-1: directory order), and which way.
  int sortColumn() const { return sort_column_; }
  Qt::SortOrder sortOrder() const { return sort_order_; }

  // How many members' collation keys a sort by name holds at a time (by
  // default 131,072, some 13 MiB): fewer hold less memory and leave more
  // comparisons to the collator when the sorted blocks are merged.
  void SetKeyBlock(std::size_t members) { key_block_ = std::max<std::size_t>(members, 1); }

  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
  QModelIndex mapToSource(const QModelIndex& proxy_index) const override;
  QModelIndex mapFromSource(const QModelIndex& source_index) const override;
  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  // The flags of the member's cell, straight from the archive's model's
  // column: the list asks for those of every row when it lays them out.
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // The column titles whether or not there are rows.
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  const ArchiveModel* Archive() const { return archive_model_; }
  std::size_t Members() const {
    return archive_model_ == nullptr ? 0 : archive_model_->Archive().size();
  }
  // The rows shown.
  std::size_t Rows() const { return Filtering() ? shown_.size() : Members(); }
  // The member shown in `row`, which must be one of the rows.
  std::uint32_t MemberAt(int row) const;
  // The members in the order of sort_column_ and sort_order_; empty for
  // directory order.
  std::vector<std::uint32_t> SortedOrder() const;
  // The members shown when filtering: those of the sorted order that
  // match; when `narrower`, those of shown_ that match.
  void Refilter(bool narrower);
  // Makes `change` to the rows inside a layout change, the persistent
  // indexes (the current row, the selection) following their members.
  void Relayout(const std::function<void()>& change, LayoutChangeHint hint);
  // The source has been filled again: the same order of rows remade.
  void SourceReset();

  // The source model, kept apart from sourceModel(), which is slow to ask
  // for each of a million rows; null when it is none.
  const ArchiveModel* archive_model_ = nullptr;
  QCollator collator_;
  std::size_t key_block_ = std::size_t{1} << 17;
  int sort_column_ = -1;
  Qt::SortOrder sort_order_ = Qt::AscendingOrder;
  std::vector<std::uint32_t> order_;  // sorted; empty: directory order
  QString filter_text_;
  std::vector<std::uint32_t> shown_;  // the rows' members while filtering
  // The row of each member (-1: not shown), made when first asked for
  // after the rows changed.
  mutable std::vector<std::int32_t> rows_of_;
  mutable bool rows_of_valid_ = false;
};

// The row numbers a selection covers, ascending and each once. Read from the
// selection's ranges: QItemSelectionModel::selectedRows() compares each row
// with those found before, which is slow for long selections.
std::vector<int> SelectedRows(const QItemSelection& selection);

}  // namespace ui
