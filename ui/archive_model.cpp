#include "archive_model.h"

#include <QGuiApplication>
#include <QMimeData>
#include <QPalette>
#include <algorithm>
#include <numeric>
#include <utility>

#include "error_box.h"
#include "maf/codepage.h"
#include "maf/errors.h"
#include "maf/reader.h"
#include "maf/survey.h"
#include "qt_text.h"
#include "report_view.h"

namespace ui {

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

maf::ArchiveDamage ArchiveModel::Open(const std::filesystem::path& path, maf::CodePage code_page) {
  // The reset spans the read, so that no view sees rows that the new
  // FileTable no longer backs.
  beginResetModel();
  code_page_ = code_page;
  captions_.clear();
  lost_.clear();
  total_size_ = 0;
  damaged_ = false;
  maf::ArchiveDamage damage;
  try {
    damage = maf::ReadArchiveAsFarAsItGoes(path);
    // Not even one record to list: refused as a whole.
    if (maf::FileTable.empty() && !damage.sound()) {
      throw maf::DamagedArchive(path, damage.messages.front());
    }
  } catch (...) {
    endResetModel();
    throw;
  }
  damaged_ = !damage.sound();
  lost_.reserve(static_cast<qsizetype>(damage.lost.size()));
  for (const std::string& reason : damage.lost) {
    lost_ << Sentence(QString::fromStdString(reason));
  }
  Fill();
  endResetModel();
  return damage;
}

void ArchiveModel::Reload() {
  beginResetModel();
  Fill();
  endResetModel();
}

void ArchiveModel::Fill() {
  ++generation_;
  folded_names_.clear();
  folded_starts_.clear();
  captions_.clear();
  captions_.reserve(static_cast<qsizetype>(maf::FileTable.size()));
  total_size_ = 0;
  for (const maf::TFileNfo& entry : maf::FileTable) {
    captions_ << DisplayNameText(maf::DecodeName(entry.fn, code_page_));
    total_size_ += static_cast<std::uint64_t>(std::max(entry.size, 0));
  }
}

void ArchiveModel::Clear() {
  beginResetModel();
  ++generation_;
  folded_names_.clear();
  folded_starts_.clear();
  captions_.clear();
  lost_.clear();
  total_size_ = 0;
  damaged_ = false;
  endResetModel();
}

std::size_t ArchiveModel::RecoverableCount() const {
  if (lost_.isEmpty()) return static_cast<std::size_t>(rowCount());
  return static_cast<std::size_t>(std::count_if(
      lost_.begin(), lost_.end(), [](const QString& reason) { return reason.isEmpty(); }));
}

std::optional<MemberSet> ArchiveModel::RecoverableMembers(std::vector<std::size_t> members) const {
  MemberSet set;
  if (lost_.isEmpty()) {
    set.members = std::move(members);
    return set;
  }
  std::erase_if(members, [this](std::size_t member) {
    return member >= static_cast<std::size_t>(rowCount()) || !Recoverable(member);
  });
  if (members.empty()) return std::nullopt;
  set.records.reserve(members.size());
  for (const std::size_t member : members) set.records.push_back(maf::FileTable[member]);
  set.members = std::move(members);
  return set;
}

maf::CodePageGuess ArchiveModel::GuessCodePage() const {
  return maf::DetectCodePage(maf::FileTable);
}

QString ArchiveModel::DisplayName(std::size_t member) const {
  if (member >= static_cast<std::size_t>(rowCount())) return {};
  return DisplayNameText(maf::DecodeName(maf::FileTable[member].fn, code_page_));
}

QString ArchiveModel::StoredName(std::size_t member) const {
  if (member >= static_cast<std::size_t>(rowCount())) return {};
  return ToQString(maf::DecodeName(maf::FileTable[member].fn, code_page_));
}

void ArchiveModel::Match(const QString& text, std::vector<bool>& matches) const {
  const std::size_t count = static_cast<std::size_t>(rowCount());
  if (folded_starts_.size() != count + 1) {
    folded_names_.clear();
    folded_starts_.clear();
    folded_starts_.reserve(count + 1);
    for (std::size_t member = 0; member < count; ++member) {
      folded_starts_.push_back(static_cast<std::uint32_t>(folded_names_.size()));
      folded_names_ += StoredName(member).toCaseFolded();
    }
    folded_starts_.push_back(static_cast<std::uint32_t>(folded_names_.size()));
    folded_names_.squeeze();
  }
  matches.assign(count, false);
  const QString needle = text.toCaseFolded();
  // One search through all the names, each hit marking its member and
  // the search going on after that member's name.
  const QStringView names(folded_names_);
  qsizetype from = 0;
  while (true) {
    const qsizetype at = names.indexOf(needle, from);
    if (at < 0) break;
    const auto next = std::upper_bound(folded_starts_.begin(), folded_starts_.end(),
                                       static_cast<std::uint32_t>(at));
    const auto member = static_cast<std::size_t>(next - folded_starts_.begin() - 1);
    // A hit that runs on into the next name is no hit: search again from
    // where it started, one further.
    if (static_cast<std::uint32_t>(at + needle.size()) > *next) {
      from = at + 1;
      continue;
    }
    matches[member] = true;
    from = *next;
  }
}

QString ArchiveModel::Folder(std::size_t member) const {
  if (member >= static_cast<std::size_t>(rowCount())) return {};
  const QString stored = StoredName(member);
  QString folder = stored.left(stored.size() - DisplayName(member).size());
  if (folder.size() > 1 && (folder.endsWith(u'\\') || folder.endsWith(u'/')) &&
      !folder.endsWith(QStringLiteral(":\\")) && !folder.endsWith(QStringLiteral(":/"))) {
    folder.chop(1);
  }
  return folder;
}

std::int32_t ArchiveModel::Size(int row) const {
  if (row < 0 || row >= rowCount()) return 0;
  return maf::FileTable[static_cast<std::size_t>(row)].size;
}

int ArchiveModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(captions_.size());
}

int ArchiveModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant ArchiveModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const int row = index.row();
  if (!Recoverable(static_cast<std::size_t>(row))) {
    if (role == Qt::ToolTipRole) return lost_[row];
    if (role == Qt::ForegroundRole) {
      return QGuiApplication::palette().brush(QPalette::Disabled, QPalette::Text);
    }
  }
  if (index.column() == kName) {
    if (role == Qt::DisplayRole || role == Qt::EditRole || role == kSortRole) return captions_[row];
    if (role == kWholeTextRole) return StoredName(static_cast<std::size_t>(row));
  } else if (index.column() == kFolder) {
    if (role == Qt::DisplayRole || role == kSortRole) return Folder(static_cast<std::size_t>(row));
  } else if (index.column() == kSize) {
    const std::int32_t size = maf::FileTable[static_cast<std::size_t>(row)].size;
    if (role == Qt::DisplayRole) return SizeText(size);
    if (role == kSortRole) return static_cast<qlonglong>(size);
  }
  return {};
}

QVariant ArchiveModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case kName:
      return tr("Имя файла");
    case kSize:
      return tr("Размер файла");
    case kFolder:
      return tr("Папка");
  }
  return {};
}

Qt::ItemFlags ArchiveModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
  if (drag_files_) flags |= Qt::ItemIsDragEnabled;
  if (index.column() == kName && !damaged_) flags |= Qt::ItemIsEditable;
  return flags;
}

bool ArchiveModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || index.column() != kName || role != Qt::EditRole || damaged_) {
    return false;
  }
  const QString name = value.toString();
  if (name.isEmpty() || name == captions_[index.row()]) return false;
  emit RenameRequested(static_cast<std::size_t>(index.row()), name);
  return false;
}

QStringList ArchiveModel::mimeTypes() const { return {QStringLiteral("text/uri-list")}; }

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

ArchiveSortProxy::ArchiveSortProxy(QObject* parent) : QSortFilterProxyModel(parent) {
  setSortRole(kSortRole);
  setSortLocaleAware(true);
  // An edited caption stays where it is until the user sorts again.
  setDynamicSortFilter(false);
}

std::vector<std::size_t> ArchiveSortProxy::SelectedMembers(const QItemSelection& selection) const {
  // The selected rows are mapped one by one: mapping the selection of a
  // sorted list whole makes a range of two persistent indexes per row,
  // seconds and hundreds of MiB for a million rows.
  std::vector<std::size_t> members;
  if (selection.isEmpty() && Filtering()) {
    UpdateMatches();
    for (std::size_t member = 0; member < matches_.size(); ++member) {
      if (matches_[member]) members.push_back(member);
    }
    return members;
  }
  if (selection.isEmpty()) {
    members.resize(static_cast<std::size_t>(sourceModel() ? sourceModel()->rowCount() : 0));
    std::iota(members.begin(), members.end(), std::size_t{0});
    return members;
  }
  for (const int row : SelectedRows(selection)) members.push_back(Member(index(row, 0)));
  std::sort(members.begin(), members.end());
  return members;
}

std::size_t ArchiveSortProxy::Member(const QModelIndex& index) const {
  return static_cast<std::size_t>(mapToSource(index).row());
}

void ArchiveSortProxy::SetFilterText(const QString& text) {
  if (text == filter_text_) return;
  // A longer text only takes rows away, which keeps the others in order;
  // any other change brings rows back, which the proxy, not sorting as
  // it goes, would put at the end.
  const bool narrower = filter_text_.isEmpty() ||
                        (!text.isEmpty() && text.contains(filter_text_, Qt::CaseInsensitive));
  filter_text_ = text;
  matches_generation_ = 0;
  matches_.clear();
  invalidateFilter();
  if (!narrower && sortColumn() >= 0) sort(sortColumn(), sortOrder());
}

void ArchiveSortProxy::UpdateMatches() const {
  const ArchiveModel* model = Archive();
  if (model == nullptr || !Filtering()) return;
  if (matches_generation_ == model->generation() &&
      matches_.size() == static_cast<std::size_t>(model->rowCount())) {
    return;
  }
  model->Match(filter_text_, matches_);
  matches_generation_ = model->generation();
}

bool ArchiveSortProxy::filterAcceptsRow(int source_row, const QModelIndex& source_parent) const {
  if (!Filtering() || Archive() == nullptr || source_parent.isValid()) return true;
  UpdateMatches();
  return static_cast<std::size_t>(source_row) < matches_.size() &&
         matches_[static_cast<std::size_t>(source_row)];
}

bool ArchiveSortProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  const auto* model = qobject_cast<const ArchiveModel*>(sourceModel());
  if (model == nullptr || left.column() != right.column()) {
    return QSortFilterProxyModel::lessThan(left, right);
  }
  if (left.column() == ArchiveModel::kSize)
    return model->Size(left.row()) < model->Size(right.row());
  if (left.column() == ArchiveModel::kFolder) {
    return collator_.compare(model->Folder(left.row()), model->Folder(right.row())) < 0;
  }
  return collator_.compare(model->Caption(left.row()), model->Caption(right.row())) < 0;
}

}  // namespace ui
