/*
 * Presents app::OpenArchive as a flat table and lets a proxy sort and filter it without copying
 * names. The table model decodes a stored name only on request, keeps the last one decoded, and
 * builds folded-name or byte-fold caches only for the first search that needs them; Open, Reload
 * and Clear drop those caches inside a model reset. The proxy holds a permutation of member
 * positions: it computes it once per sort, narrows it by the filter text, and rebuilds it whenever
 * the source resets or changes its rows. Sort and filter changes go through Relayout, so
 * selections and the current row stay on their members.
 */
#include "archive_model.h"

#include <QGuiApplication>
#include <QHash>
#include <QMimeData>
#include <QPalette>
#include <algorithm>
#include <numeric>
#include <utility>

#include "app/texts.h"
#include "error_box.h"
#include "maf/codepage.h"
#include "maf/errors.h"
#include "maf/names.h"
#include "maf/reader.h"
#include "maf/survey.h"
#include "qt_text.h"
#include "report_view.h"
#include "translation.h"

namespace ui {

// Ranges can overlap, so rows are collected, sorted and made unique: ranges 2–4 and 3–5 give
// 2,3,4,3,4,5 and then 2,3,4,5.
std::vector<int> SelectedRows(const QItemSelection& selection) {
  std::vector<int> rows;
  for (const QItemSelectionRange& range : selection) {
    for (int row = range.top(); row <= range.bottom(); ++row) rows.push_back(row);
  }
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

ArchiveModel::ArchiveModel(QObject* parent) : QAbstractTableModel(parent) {}

// If archive_.Open throws, endResetModel is still called before rethrowing, so every
// beginResetModel stays paired with an end.
maf::ArchiveDamage ArchiveModel::Open(const std::filesystem::path& path, maf::CodePage code_page) {
  // The reset spans the read, so that no view sees rows that the new
  // FileTable no longer backs.
  beginResetModel();
  Forget();
  maf::ArchiveDamage damage;
  try {
    damage = archive_.Open(path, code_page);
  } catch (...) {
    endResetModel();
    throw;
  }
  endResetModel();
  return damage;
}

// Nothing is read again: only the decoded caches are dropped, so views re-ask each row and get
// names decoded in the current code page.
void ArchiveModel::Reload() {
  beginResetModel();
  Forget();
  endResetModel();
}

void ArchiveModel::Clear() {
  beginResetModel();
  Forget();
  archive_.Close();
  endResetModel();
}

// No reset here: views keep the old texts until Reload resets the model.
void ArchiveModel::SetCodePage(maf::CodePage code_page) {
  archive_.SetCodePage(code_page);
  // What was decoded in the code page before no longer holds.
  Forget();
}

void ArchiveModel::Forget() {
  // The largest size_t is never a member position, so the next Stored call decodes afresh; an
  // empty folded_starts_ makes KeepMatching rebuild its folded names.
  stored_member_ = static_cast<std::size_t>(-1);
  stored_.clear();
  folded_names_ = QString();
  folded_starts_ = {};
}

// Returns a reference into the one-name cache, which the next call for another member overwrites;
// callers that keep the text must copy it.
const QString& ArchiveModel::Stored(std::size_t member) const {
  if (member != stored_member_) {
    stored_ = ToQString(archive_.StoredName(member));
    stored_member_ = member;
  }
  return stored_;
}

QString ArchiveModel::DisplayName(std::size_t member) const {
  if (member >= archive_.size()) return {};
  return DisplayNameText(Stored(member).toStdU16String());
}

QString ArchiveModel::StoredName(std::size_t member) const {
  if (member >= archive_.size()) return {};
  return Stored(member);
}

// The table is cached per code page number and rebuilt when the archive's code page differs from
// the one it was built for.
const std::array<unsigned char, 256>& ArchiveModel::FoldTable() const {
  const maf::CodePage code_page = archive_.code_page();
  if (fold_code_page_ == code_page.number()) return fold_table_;
  // Each byte's letter decoded and folded, then written as the first byte
  // that reads as that folded letter. A byte reads as one character in
  // these code pages, so that a name's folded bytes hold the text's folded
  // bytes exactly where its folded letters hold the text's folded letters.
  for (int byte = 0; byte < 256; ++byte) {
    const std::u16string letter =
        maf::DecodeName(std::string(1, static_cast<char>(byte)), code_page);
    // A byte that does not decode to a single UTF-16 unit gets 0xFFFF, a letter no search text can
    // ask for.
    letters_[static_cast<std::size_t>(byte)] = letter.size() == 1 ? letter[0] : char16_t{0xFFFF};
  }
  for (std::size_t byte = 0; byte < 256; ++byte) {
    // For example, where 0x41 reads as A, 0x61 as a, and no lower byte reads as a, both fold[0x41]
    // and fold[0x61] become 0x61; without any byte for the folded letter, a byte maps to itself.
    const char32_t folded = QChar::toCaseFolded(static_cast<char32_t>(letters_[byte]));
    fold_table_[byte] = static_cast<unsigned char>(byte);
    for (std::size_t other = 0; other < 256; ++other) {
      if (letters_[other] == folded) {
        fold_table_[byte] = static_cast<unsigned char>(other);
        break;
      }
    }
  }
  fold_code_page_ = code_page.number();
  return fold_table_;
}

// An empty text keeps every member; otherwise members are erased in place and the survivors keep
// their order.
void ArchiveModel::KeepMatching(const QString& text, std::vector<std::uint32_t>& members) const {
  if (text.isEmpty()) return;
  const QString needle = text.toCaseFolded();
  // The folded text in the code page's bytes, each letter as the byte that
  // is its own folding and reads as it; empty when a letter has none.
  std::string bytes;
  // Only a fixed point of the fold (fold[byte] == byte) that reads as the letter can stand for it;
  // "ab" in an ASCII-based code page becomes the bytes 0x61 0x62.
  if (archive_.code_page().IsSingleByte()) {
    const std::array<unsigned char, 256>& fold = FoldTable();
    for (const QChar letter : needle) {
      std::size_t byte = 0;
      while (byte < 256 && (fold[byte] != byte || letters_[byte] != letter.unicode())) ++byte;
      if (byte == 256) {
        bytes.clear();
        break;
      }
      bytes += static_cast<char>(byte);
    }
  }
  // A naive scan over each raw stored name (entry(member).fn): every starting byte is folded and
  // compared with the first text byte, then the rest byte by byte. Names shorter than the text are
  // dropped at once.
  if (!bytes.empty()) {
    const std::array<unsigned char, 256>& fold = FoldTable();
    const auto first = static_cast<unsigned char>(bytes[0]);
    std::erase_if(members, [&](std::uint32_t member) {
      const std::string& name = archive_.entry(member).fn;
      if (name.size() < bytes.size()) return true;
      const std::size_t last = name.size() - bytes.size();
      for (std::size_t at = 0; at <= last; ++at) {
        if (fold[static_cast<unsigned char>(name[at])] != first) continue;
        std::size_t i = 1;
        while (i < bytes.size() && fold[static_cast<unsigned char>(name[at + i])] ==
                                       static_cast<unsigned char>(bytes[i])) {
          ++i;
        }
        if (i == bytes.size()) return false;
      }
      return true;
    });
    return;
  }
  // Fallback path: every stored name is decoded and case-folded into one string and rebuilt
  // whenever the start table does not hold count + 1 offsets; squeeze releases spare capacity.
  const std::size_t count = archive_.size();
  if (folded_starts_.size() != count + 1) {
    folded_names_.clear();
    folded_starts_.clear();
    folded_starts_.reserve(count + 1);
    for (std::size_t member = 0; member < count; ++member) {
      folded_starts_.push_back(static_cast<std::uint32_t>(folded_names_.size()));
      folded_names_ += ToQString(archive_.StoredName(member)).toCaseFolded();
    }
    folded_starts_.push_back(static_cast<std::uint32_t>(folded_names_.size()));
    folded_names_.squeeze();
  }
  const QStringView names(folded_names_);
  std::erase_if(members, [&](std::uint32_t member) {
    // Member k's folded name is the slice from folded_starts_[k] to folded_starts_[k + 1], and
    // both it and the needle are case-folded.
    const std::uint32_t from = folded_starts_[member];
    return !names.sliced(from, folded_starts_[member + 1] - from).contains(needle);
  });
}

namespace {

// The folder of a stored name whose display name is its last
// `display_size` characters: the rest, without the separator at its end
// unless that is all the folder is ("C:\\", "\\").
QStringView FolderPart(QStringView stored, qsizetype display_size) {
  // display_size must not exceed stored.size(); "docs\\a.txt" with display name "a.txt" leaves
  // "docs\\", which is chopped to "docs".
  QStringView folder = stored.first(stored.size() - display_size);
  if (folder.size() > 1 && (folder.endsWith(u'\\') || folder.endsWith(u'/')) &&
      !folder.endsWith(u":\\") && !folder.endsWith(u":/")) {
    folder.chop(1);
  }
  return folder;
}

}  // namespace

QString ArchiveModel::Folder(std::size_t member) const {
  if (member >= archive_.size()) return {};
  return FolderPart(Stored(member), DisplayName(member).size()).toString();
}

// Rows outside the archive give 0 rather than failing.
std::int32_t ArchiveModel::Size(int row) const {
  if (row < 0 || static_cast<std::size_t>(row) >= archive_.size()) return 0;
  return archive_.entry(static_cast<std::size_t>(row)).size;
}

// A flat table: only the invisible root has rows.
int ArchiveModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(archive_.size());
}

int ArchiveModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant ArchiveModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const auto member = static_cast<std::size_t>(index.row());
  // For members that cannot be taken out, the reason tooltip and disabled text colour apply to
  // every column; other roles still fall through to the column values below.
  if (!Recoverable(member)) {
    if (role == Qt::ToolTipRole)
      return Sentence(QString::fromStdString(archive_.LostReason(member)));
    if (role == Qt::ForegroundRole) {
      return QGuiApplication::palette().brush(QPalette::Disabled, QPalette::Text);
    }
  }
  if (index.column() == kName) {
    if (role == Qt::DisplayRole || role == Qt::EditRole || role == kSortRole)
      return DisplayName(member);
    if (role == kWholeTextRole) return StoredName(member);
  } else if (index.column() == kFolder) {
    if (role == Qt::DisplayRole || role == kSortRole) return Folder(member);
  } else if (index.column() == kSize) {
    // The size column gives formatted text for display but the raw number for sorting, so sorting
    // does not depend on how the text is formatted.
    const std::int32_t size = archive_.entry(member).size;
    if (role == Qt::DisplayRole) return SizeText(size);
    if (role == kSortRole) return static_cast<qlonglong>(size);
  }
  return {};
}

QVariant ArchiveModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case kName:
      return Translated("ui::ArchiveModel", app::kNameColumn);
    case kSize:
      return Translated("ui::ArchiveModel", app::kSizeColumn);
    case kFolder:
      return tr("Папка");
  }
  return {};
}

Qt::ItemFlags ArchiveModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return ColumnFlags(index.column());
}

// Drag is offered only once a DragFiles callback is set; renaming is offered only in the name
// column of an undamaged archive.
Qt::ItemFlags ArchiveModel::ColumnFlags(int column) const {
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
  if (drag_files_) flags |= Qt::ItemIsDragEnabled;
  if (column == kName && !Damaged()) flags |= Qt::ItemIsEditable;
  return flags;
}

// Always returns false, because the model itself never changes here; the signal is emitted only
// for a non-empty name that differs from the current caption.
bool ArchiveModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || index.column() != kName || role != Qt::EditRole || Damaged()) {
    return false;
  }
  const QString name = value.toString();
  if (name.isEmpty() || name == Caption(index.row())) return false;
  emit RenameRequested(static_cast<std::size_t>(index.row()), name);
  return false;
}

QStringList ArchiveModel::mimeTypes() const { return {QStringLiteral("text/uri-list")}; }

// A drag hands over one index per column of each row, so rows are deduplicated: name and size
// cells of rows 4 and 7 give {4, 7}. The returned object is handed to the caller.
QMimeData* ArchiveModel::mimeData(const QModelIndexList& indexes) const {
  if (!drag_files_) return nullptr;
  std::vector<std::size_t> members;
  for (const QModelIndex& index : indexes) {
    if (index.isValid() && index.model() == this) members.push_back(index.row());
  }
  std::sort(members.begin(), members.end());
  members.erase(std::unique(members.begin(), members.end()), members.end());
  if (members.empty()) return nullptr;
  const QList<QUrl> files = drag_files_(members);
  if (files.isEmpty()) return nullptr;
  auto* data = new QMimeData;
  data->setUrls(files);
  return data;
}

ArchiveSortProxy::ArchiveSortProxy(QObject* parent) : QAbstractProxyModel(parent) {}

// Old connections are cut first so a former source can no longer reset this proxy; a model that is
// not an ArchiveModel leaves archive_model_ null, which yields no columns and no valid indexes.
void ArchiveSortProxy::setSourceModel(QAbstractItemModel* model) {
  if (sourceModel() != nullptr) disconnect(sourceModel(), nullptr, this, nullptr);
  beginResetModel();
  QAbstractProxyModel::setSourceModel(model);
  archive_model_ = qobject_cast<const ArchiveModel*>(model);
  SourceReset();
  endResetModel();
  if (model == nullptr) return;
  // The archive's model changes only by being filled again; any other
  // change of its rows is taken as such all the same.
  const auto begin = [this] { beginResetModel(); };
  const auto end = [this] {
    SourceReset();
    endResetModel();
  };
  connect(model, &QAbstractItemModel::modelAboutToBeReset, this, begin);
  connect(model, &QAbstractItemModel::modelReset, this, end);
  connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, begin);
  connect(model, &QAbstractItemModel::layoutChanged, this, end);
  connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, begin);
  connect(model, &QAbstractItemModel::rowsInserted, this, end);
  connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, begin);
  connect(model, &QAbstractItemModel::rowsRemoved, this, end);
  // Changed cells are forwarded as a change to the whole table instead of mapping the source range
  // through the permutation.
  connect(model, &QAbstractItemModel::dataChanged, this,
          [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
            if (rowCount() > 0) {
              emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), roles);
            }
          });
}

// The member count may have changed, so the order is recomputed, the filter is reapplied from
// scratch and the reverse map is marked stale.
void ArchiveSortProxy::SourceReset() {
  order_ = SortedOrder();
  shown_.clear();
  if (Filtering()) Refilter(false);
  rows_of_valid_ = false;
  rows_of_ = {};
}

// When the row is not filtered and the order is empty, the row number is the member position
// itself.
std::uint32_t ArchiveSortProxy::MemberAt(int row) const {
  const auto at = static_cast<std::size_t>(row);
  if (Filtering()) return shown_[at];
  return order_.empty() ? static_cast<std::uint32_t>(at) : order_[at];
}

int ArchiveSortProxy::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(Rows());
}

int ArchiveSortProxy::columnCount(const QModelIndex& parent) const {
  return parent.isValid() || archive_model_ == nullptr ? 0 : ArchiveModel::kColumnCount;
}

Qt::ItemFlags ArchiveSortProxy::flags(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != this || archive_model_ == nullptr) return {};
  return archive_model_->ColumnFlags(index.column());
}

QModelIndex ArchiveSortProxy::index(int row, int column, const QModelIndex& parent) const {
  if (parent.isValid() || archive_model_ == nullptr || row < 0 || column < 0 ||
      column >= ArchiveModel::kColumnCount || static_cast<std::size_t>(row) >= Rows()) {
    return {};
  }
  return createIndex(row, column);
}

QModelIndex ArchiveSortProxy::parent(const QModelIndex&) const { return {}; }

QModelIndex ArchiveSortProxy::mapToSource(const QModelIndex& proxy_index) const {
  if (!proxy_index.isValid() || proxy_index.model() != this || proxy_index.row() >= rowCount()) {
    return {};
  }
  return archive_model_->index(static_cast<int>(MemberAt(proxy_index.row())), proxy_index.column());
}

// Without a filter or a sort, the row equals the member. Otherwise the inverse of the rows is
// built lazily, with -1 for hidden members: order_ {2,0,1} gives rows_of_ {1,2,0}.
QModelIndex ArchiveSortProxy::mapFromSource(const QModelIndex& source_index) const {
  if (!source_index.isValid() || source_index.model() != archive_model_) return {};
  const auto member = static_cast<std::size_t>(source_index.row());
  if (!Filtering() && order_.empty()) return index(source_index.row(), source_index.column());
  if (!rows_of_valid_) {
    rows_of_.assign(Members(), -1);
    for (int row = 0; row < rowCount(); ++row) rows_of_[MemberAt(row)] = row;
    rows_of_valid_ = true;
  }
  if (member >= rows_of_.size() || rows_of_[member] < 0) return {};
  return index(rows_of_[member], source_index.column());
}

QVariant ArchiveSortProxy::headerData(int section, Qt::Orientation orientation, int role) const {
  if (sourceModel() == nullptr) return {};
  if (orientation == Qt::Horizontal) return sourceModel()->headerData(section, orientation, role);
  return QAbstractProxyModel::headerData(section, orientation, role);
}

// Without a filter, an empty selection returns 0..n-1, already in directory order; rows beyond
// rowCount are skipped; the other cases are sorted into directory order at the end.
std::vector<std::size_t> ArchiveSortProxy::SelectedMembers(const QItemSelection& selection) const {
  std::vector<std::size_t> members;
  if (selection.isEmpty() && Filtering()) {
    members.assign(shown_.begin(), shown_.end());
  } else if (selection.isEmpty()) {
    members.resize(Members());
    std::iota(members.begin(), members.end(), std::size_t{0});
    return members;
  } else {
    const int rows = rowCount();
    for (const int row : SelectedRows(selection)) {
      if (row < rows) members.push_back(MemberAt(row));
    }
  }
  std::sort(members.begin(), members.end());
  return members;
}

// An index that maps to nothing gives row -1, which the cast turns into the largest size_t.
std::size_t ArchiveSortProxy::Member(const QModelIndex& index) const {
  return static_cast<std::size_t>(mapToSource(index).row());
}

// Each persistent index is saved as its member before the change and mapped back afterwards. The
// reverse map is invalidated first so that mapFromSource rebuilds it from the new rows; members no
// longer shown get invalid indexes.
void ArchiveSortProxy::Relayout(const std::function<void()>& change, LayoutChangeHint hint) {
  emit layoutAboutToBeChanged({}, hint);
  const QModelIndexList before = persistentIndexList();
  std::vector<std::uint32_t> members;
  members.reserve(static_cast<std::size_t>(before.size()));
  for (const QModelIndex& held : before) members.push_back(MemberAt(held.row()));
  change();
  rows_of_valid_ = false;
  QModelIndexList after;
  after.reserve(before.size());
  for (qsizetype i = 0; i < before.size(); ++i) {
    const QModelIndex source = archive_model_->index(static_cast<int>(members[i]), 0);
    after << mapFromSource(source).siblingAtColumn(before[i].column());
  }
  changePersistentIndexList(before, after);
  emit layoutChanged({}, hint);
}

void ArchiveSortProxy::sort(int column, Qt::SortOrder order) {
  // Re-sorting with an unchanged column and direction is skipped; for column -1 the direction does
  // not matter, so sort(-1, Descending) after sort(-1) does nothing.
  if (column == sort_column_ && (column < 0 || order == sort_order_)) return;
  Relayout(
      [&] {
        sort_column_ = column;
        sort_order_ = order;
        order_ = SortedOrder();
        if (Filtering()) Refilter(false);
      },
      VerticalSortHint);
}

namespace {

// Members ordered by a number each, ties in directory order: the number in
// the high half of a 64-bit key, the member in the low half.
std::vector<std::uint32_t> OrderByNumbers(std::vector<std::uint64_t>& keys) {
  // Casting each key to 32 bits keeps its low half, which is the member.
  std::sort(keys.begin(), keys.end());
  std::vector<std::uint32_t> order(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) order[i] = static_cast<std::uint32_t>(keys[i]);
  return order;
}

// Inverting the number reverses the order while the member in the low half keeps ties ascending in
// both directions: number 5 for member 3 becomes 0x0000000500000003.
std::uint64_t NumberKey(std::uint32_t number, std::uint32_t member, Qt::SortOrder order) {
  if (order == Qt::DescendingOrder) number = ~number;
  return (std::uint64_t{number} << 32) | member;
}

}  // namespace

std::vector<std::uint32_t> ArchiveSortProxy::SortedOrder() const {
  const std::size_t count = Members();
  if (archive_model_ == nullptr || sort_column_ < 0 || count == 0) return {};
  const app::OpenArchive& archive = archive_model_->Archive();
  std::vector<std::uint64_t> keys;
  if (sort_column_ == ArchiveModel::kSize) {
    keys.reserve(count);
    for (std::uint32_t member = 0; member < count; ++member) {
      // Signed sizes in the order of unsigned numbers.
      const auto size = static_cast<std::uint32_t>(archive.entry(member).size) ^ 0x80000000u;
      keys.push_back(NumberKey(size, member, sort_order_));
    }
    return OrderByNumbers(keys);
  }
  if (sort_column_ == ArchiveModel::kFolder) {
    // Members share few folders: each folder is ranked once, by its key,
    // and the members ordered by their folders' ranks.
    QHash<QString, std::uint32_t> folders;
    std::vector<QString> names;
    std::vector<std::uint32_t> folder_of(count);
    QString last;
    std::uint32_t last_folder = 0;
    for (std::uint32_t member = 0; member < count; ++member) {
      const std::u16string stored = archive.StoredName(member);
      const QStringView folder =
          FolderPart(stored, static_cast<qsizetype>(maf::DisplayName(stored).size()));
      // Members that follow each other often share a folder, so the hash is consulted only when
      // the folder differs from the previous member's.
      if (member == 0 || folder != last) {
        last = folder.toString();
        const auto found = folders.constFind(last);
        if (found != folders.cend()) {
          last_folder = *found;
        } else {
          last_folder = static_cast<std::uint32_t>(names.size());
          folders.insert(last, last_folder);
          names.push_back(last);
        }
      }
      folder_of[member] = last_folder;
    }
    std::vector<QCollatorSortKey> folder_keys;
    folder_keys.reserve(names.size());
    for (const QString& name : names) folder_keys.push_back(collator_.sortKey(name));
    std::vector<std::uint32_t> ranked(names.size());
    std::iota(ranked.begin(), ranked.end(), 0u);
    std::stable_sort(ranked.begin(), ranked.end(), [&](std::uint32_t a, std::uint32_t b) {
      return folder_keys[a].compare(folder_keys[b]) < 0;
    });
    // Folders that collate as equal share a rank.
    std::vector<std::uint32_t> rank(names.size());
    std::uint32_t current = 0;
    for (std::size_t i = 0; i < ranked.size(); ++i) {
      // The rank increases only where adjacent sorted keys differ, so folders whose keys compare
      // equal sort as one group, ordered by member.
      if (i > 0 && folder_keys[ranked[i - 1]].compare(folder_keys[ranked[i]]) != 0) ++current;
      rank[ranked[i]] = current;
    }
    keys.reserve(count);
    for (std::uint32_t member = 0; member < count; ++member) {
      keys.push_back(NumberKey(rank[folder_of[member]], member, sort_order_));
    }
    return OrderByNumbers(keys);
  }
  // By caption. The display names are decoded once, back to back. A key a
  // name is quick to compare but takes some hundred bytes, so the members
  // are sorted by keys a block at a time, each block's keys made and
  // dropped in turn, and the sorted blocks merged by comparing their names
  // with the collator, which orders them as their keys do.
  QString names;
  std::vector<std::uint32_t> starts;
  starts.reserve(count + 1);
  for (std::uint32_t member = 0; member < count; ++member) {
    starts.push_back(static_cast<std::uint32_t>(names.size()));
    names += QStringView(maf::DisplayName(archive.StoredName(member)));
  }
  starts.push_back(static_cast<std::uint32_t>(names.size()));
  const auto name = [&](std::uint32_t member) {
    return QStringView(names).sliced(starts[member], starts[member + 1] - starts[member]);
  };
  const bool descending = sort_order_ == Qt::DescendingOrder;
  // Descending reverses only the collator's verdict; equal names stay in ascending member order in
  // both directions, which keeps the sort stable.
  const auto in_order = [descending](int compared, std::uint32_t a, std::uint32_t b) {
    if (compared != 0) return descending ? compared > 0 : compared < 0;
    return a < b;
  };
  std::vector<std::uint32_t> order(count);
  std::iota(order.begin(), order.end(), 0u);
  const std::size_t block = key_block_;
  std::vector<QCollatorSortKey> block_keys;
  block_keys.reserve(std::min(count, block));
  for (std::size_t first = 0; first < count; first += block) {
    const std::size_t end = std::min(count, first + block);
    block_keys.clear();
    for (std::size_t member = first; member < end; ++member) {
      const QStringView text = name(static_cast<std::uint32_t>(member));
      // fromRawData avoids copying each name; the view points into `names`, which stays alive for
      // the whole function.
      block_keys.push_back(collator_.sortKey(QString::fromRawData(text.data(), text.size())));
    }
    std::sort(order.begin() + static_cast<std::ptrdiff_t>(first),
              order.begin() + static_cast<std::ptrdiff_t>(end),
              [&](std::uint32_t a, std::uint32_t b) {
                // Keys are indexed relative to the block's first member, because only this block's
                // keys exist.
                return in_order(block_keys[a - first].compare(block_keys[b - first]), a, b);
              });
  }
  // The last block's keys are released before merging, which compares names through the collator
  // instead.
  block_keys = {};
  const auto by_collator = [&](std::uint32_t a, std::uint32_t b) {
    return in_order(collator_.compare(name(a), name(b)), a, b);
  };
  // Bottom-up merging of sorted runs: with 300,000 members and blocks of 131,072, the first pass
  // merges the two full blocks and leaves the tail of 37,856; the second pass merges the first
  // 262,144 with that tail.
  for (std::size_t width = block; width < count; width *= 2) {
    for (std::size_t first = 0; first + width < count; first += 2 * width) {
      const auto begin = order.begin() + static_cast<std::ptrdiff_t>(first);
      std::inplace_merge(
          begin, begin + static_cast<std::ptrdiff_t>(width),
          order.begin() + static_cast<std::ptrdiff_t>(std::min(count, first + 2 * width)),
          by_collator);
    }
  }
  return order;
}

// A wider search restarts from the full sorted order (or directory order); a narrower one filters
// shown_ again. KeepMatching preserves order, so the sort holds.
void ArchiveSortProxy::Refilter(bool narrower) {
  const ArchiveModel* model = Archive();
  if (!narrower) {
    if (order_.empty()) {
      shown_.resize(Members());
      std::iota(shown_.begin(), shown_.end(), 0u);
    } else {
      shown_ = order_;
    }
  }
  if (model != nullptr) model->KeepMatching(filter_text_, shown_);
}

// For example, going from "doc" to "docs" only searches the rows already shown; going from "docs"
// back to "doc" starts again from the full sorted order.
void ArchiveSortProxy::SetFilterText(const QString& text) {
  if (text == filter_text_) return;
  // A longer text only takes rows away: only the rows shown are searched.
  const bool narrower =
      Filtering() && !text.isEmpty() && text.toCaseFolded().contains(filter_text_.toCaseFolded());
  Relayout(
      [&] {
        filter_text_ = text;
        if (Filtering()) {
          Refilter(narrower);
        } else {
          // Clearing the filter releases the list of shown members, and rows fall back to the
          // sorted order.
          shown_ = {};
        }
      },
      NoLayoutChangeHint);
}

}  // namespace ui
