// The main window's list as a view over the open archive: a table model
// that opens archives as the windows do and adapts the entry table the
// library's reader fills (maf::FileTable), column by column, and says which
// members can be taken out; and a proxy that sorts it for the eye and maps
// the rows the user selected to the members they stand for.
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
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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
struct MemberSet {
  std::vector<std::size_t> members;
  std::vector<maf::TFileNfo> records;  // empty: read them from the directory
};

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
  maf::CodePage code_page() const { return code_page_; }
  void SetCodePage(maf::CodePage code_page) { code_page_ = code_page; }
  // Shows no archive.
  void Clear();

  // The caption of `row`: its member's display name.
  QString Caption(int row) const { return captions_.value(row); }
  // The stored name of `member`, read in code_page().
  QString StoredName(std::size_t member) const;
  // The folder `member` was stored in: its stored name without the last
  // part (and without the separator before it, unless that is all the
  // folder is: "C:\\", "\\"); empty when it has none.
  QString Folder(std::size_t member) const;
  // True when the open archive is damaged: it can be read from, but not
  // changed.
  bool Damaged() const { return damaged_; }
  // The size of the member of `row` as its record gives it.
  std::int32_t Size(int row) const;
  // The display name of `member`, as the status bar names it.
  QString DisplayName(std::size_t member) const;
  // False for a member of a damaged archive whose data cannot be read.
  bool Recoverable(std::size_t member) const {
    return member >= static_cast<std::size_t>(lost_.size()) || lost_[member].isEmpty();
  }
  // How many of the members shown can be taken out.
  std::size_t RecoverableCount() const;
  // `members` (positions in the directory, in the order to take them out)
  // without those that cannot be taken out, with their records when the
  // archive is damaged; nullopt when it is and none of them can be.
  std::optional<MemberSet> RecoverableMembers(std::vector<std::size_t> members) const;
  // The sum of the members' sizes.
  std::uint64_t TotalSize() const { return total_size_; }
  // The code page the detector finds for the stored names.
  maf::CodePageGuess GuessCodePage() const;

  void SetDragFiles(DragFiles drag_files) { drag_files_ = std::move(drag_files); }

  // Marks the members whose stored name (name and folders) holds `text`,
  // letters compared without regard to case: matches[member] is true for
  // those. The names are case-folded once, on the first search, and kept
  // until the archive is shown again.
  void Match(const QString& text, std::vector<bool>& matches) const;
  // Counts the times the model has been filled: a search made before
  // another filling is out of date.
  std::uint64_t generation() const { return generation_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  // The caption can be edited while the archive is sound: a new caption is
  // the member's new name in the archive.
  Qt::ItemFlags flags(const QModelIndex& index) const override;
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
  // Shows maf::FileTable with the reasons of `lost_`; inside a reset.
  void Fill();

  QStringList captions_;
  // The stored names case-folded, back to back, and where each starts (one
  // more than the members: the end of the last); empty until a search.
  mutable QString folded_names_;
  mutable std::vector<std::uint32_t> folded_starts_;
  std::uint64_t generation_ = 0;
  // Why each member cannot be taken out, each reason a sentence, empty for
  // those that can; empty as a whole when all can.
  QStringList lost_;
  std::uint64_t total_size_ = 0;
  bool damaged_ = false;
  maf::CodePage code_page_ = maf::CodePage::Default();
  DragFiles drag_files_;
};

// Sorts the archive's rows by name (as the user's language orders words) or
// by size (as numbers), stably; sort(-1) brings back directory order.
class ArchiveSortProxy : public QSortFilterProxyModel {
  Q_OBJECT

 public:
  explicit ArchiveSortProxy(QObject* parent = nullptr);

  // The members (positions in the directory) that the rows of `selection`,
  // rows of this proxy, stand for, in directory order; when the selection
  // is empty, every member shown: all of them unless a filter is on.
  std::vector<std::size_t> SelectedMembers(const QItemSelection& selection) const;
  // The member that `index`, an index of this proxy, stands for.
  std::size_t Member(const QModelIndex& index) const;

  // Shows only the rows whose member's stored name holds `text` (names and
  // folders, without regard to case); empty shows every row.
  void SetFilterText(const QString& text);
  const QString& FilterText() const { return filter_text_; }
  bool Filtering() const { return !filter_text_.isEmpty(); }

 protected:
  // Straight from the matches the archive's model made for the filter's
  // text, not through data() and QVariant.
  bool filterAcceptsRow(int source_row, const QModelIndex& source_parent) const override;
  // Compares captions with one collator and sizes as numbers, straight
  // from the archive's model: a million rows take some twenty million
  // comparisons, too many to make each through data() and QVariant.
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

 private:
  const ArchiveModel* Archive() const { return qobject_cast<const ArchiveModel*>(sourceModel()); }
  // The matches of filter_text_, made again when the model has been
  // filled since.
  void UpdateMatches() const;

  QCollator collator_;
  QString filter_text_;
  mutable std::vector<bool> matches_;
  mutable std::uint64_t matches_generation_ = 0;
};

// The row numbers a selection covers, ascending and each once. Read from the
// selection's ranges: QItemSelectionModel::selectedRows() compares each row
// with those found before, which is slow for long selections.
std::vector<int> SelectedRows(const QItemSelection& selection);

}  // namespace ui
