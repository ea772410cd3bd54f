#include "archive_model.h"

#include <QGuiApplication>
#include <QMimeData>
#include <QPalette>
#include <algorithm>

#include "error_box.h"
#include "maf/codepage.h"
#include "maf/reader.h"
#include "qt_text.h"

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

void ArchiveModel::Reload(const std::vector<std::string>& lost) {
  beginResetModel();
  captions_.clear();
  lost_.clear();
  lost_.reserve(static_cast<qsizetype>(lost.size()));
  for (const std::string& reason : lost) {
    lost_ << Sentence(QString::fromStdString(reason));
  }
  captions_.reserve(static_cast<qsizetype>(maf::FileTable.size()));
  total_size_ = 0;
  for (const maf::TFileNfo& entry : maf::FileTable) {
    captions_ << DisplayNameText(maf::DecodeName(entry.fn, code_page_));
    total_size_ += static_cast<std::uint64_t>(std::max(entry.size, 0));
  }
  endResetModel();
}

void ArchiveModel::Clear() {
  beginResetModel();
  captions_.clear();
  lost_.clear();
  total_size_ = 0;
  endResetModel();
}

QString ArchiveModel::DisplayName(std::size_t member) const {
  if (member >= static_cast<std::size_t>(rowCount())) return {};
  return DisplayNameText(maf::DecodeName(maf::FileTable[member].fn, code_page_));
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
      return QStringLiteral("Имя файла");
    case kSize:
      return QStringLiteral("Размер файла");
  }
  return {};
}

Qt::ItemFlags ArchiveModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
  if (drag_files_) flags |= Qt::ItemIsDragEnabled;
  if (index.column() == kName) flags |= Qt::ItemIsEditable;
  return flags;
}

bool ArchiveModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || index.column() != kName || role != Qt::EditRole) return false;
  captions_[index.row()] = value.toString();
  emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole, kSortRole});
  return true;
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

bool ArchiveSortProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  const auto* model = qobject_cast<const ArchiveModel*>(sourceModel());
  if (model == nullptr || left.column() != right.column()) {
    return QSortFilterProxyModel::lessThan(left, right);
  }
  if (left.column() == ArchiveModel::kSize)
    return model->Size(left.row()) < model->Size(right.row());
  return collator_.compare(model->Caption(left.row()), model->Caption(right.row())) < 0;
}

}  // namespace ui
