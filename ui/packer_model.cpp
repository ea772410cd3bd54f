/*
 * Keeps the files to pack as two parallel lists, the paths handed to the writer and the rows the
 * view shows, and changes both only between Qt's begin and end notifications so views never see
 * them out of step. Append grows the list at its end. Remove, RemoveAll, Take and Restore replace
 * the whole list under a model reset. An edit of the name column only emits RenameRequested; the
 * caption changes only through SetCaption, which marks whether it differs from the file's own
 * display name, and FileNames turns those marks into the writer's name list.
 */
#include "packer_model.h"

#include <algorithm>
#include <vector>

#include "app/texts.h"
#include "archive_model.h"
#include "maf/codepage.h"
#include "qt_text.h"
#include "translation.h"

namespace ui {

PackerModel::PackerModel(QObject* parent) : QAbstractTableModel(parent) {}

void PackerModel::Append(const QList<File>& files) {
  if (files.isEmpty()) return;
  const int first = rowCount();
  // The last row is inclusive: with 3 rows and 2 files the new rows are 3 and 4; an empty list
  // returned above, since its last row would fall before its first.
  beginInsertRows({}, first, first + static_cast<int>(files.size()) - 1);
  path_list_.reserve(path_list_.size() + static_cast<std::size_t>(files.size()));
  rows_.reserve(rows_.size() + files.size());
  for (const File& file : files) {
    path_list_.push_back(file.path);
    const QString path = PathText(file.path);
    // The caption starts as the path's display name, so `renamed` stays false until SetCaption
    // gives it another.
    rows_.append({DisplayNameText(path.toStdU16String()),
                  SizeText(static_cast<std::int64_t>(file.size)), path});
  }
  endInsertRows();
}

int PackerModel::Remove(const QItemSelection& selection) {
  std::vector<int> remove = SelectedRows(selection);
  // Rows outside the list are dropped first, so the count returned is only of rows really taken
  // out; the pass below walks `remove` in step with the rows and so needs them ascending and each
  // listed once.
  std::erase_if(remove, [&](int row) { return row < 0 || row >= rowCount(); });
  if (remove.empty()) return 0;
  // Taking rows out one by one moves the rest of the list each time; keeping
  // the others costs one pass.
  beginResetModel();
  maf::PathList kept_paths;
  QList<Row> kept_rows;
  kept_paths.reserve(path_list_.size() - remove.size());
  kept_rows.reserve(rows_.size() - static_cast<qsizetype>(remove.size()));
  auto next = remove.cbegin();
  // Example: of rows 0 to 4 with `remove` {1, 3}, `next` skips 1 and 3, and rows 0, 2 and 4 are
  // kept in order.
  for (int row = 0; row < rowCount(); ++row) {
    if (next != remove.cend() && *next == row) {
      ++next;
      continue;
    }
    kept_paths.push_back(std::move(path_list_[static_cast<std::size_t>(row)]));
    kept_rows.append(std::move(rows_[row]));
  }
  // Both lists are replaced before endResetModel, so views reading the model after the reset see
  // only the kept rows.
  path_list_ = std::move(kept_paths);
  rows_ = std::move(kept_rows);
  endResetModel();
  return static_cast<int>(remove.size());
}

void PackerModel::RemoveAll() {
  beginResetModel();
  path_list_.clear();
  rows_.clear();
  endResetModel();
}

PackerModel::Rows PackerModel::Take() {
  beginResetModel();
  // The moved-from members are cleared so that the model is certainly empty after the reset.
  Rows taken{std::move(path_list_), std::move(rows_)};
  path_list_.clear();
  rows_.clear();
  endResetModel();
  return taken;
}

void PackerModel::Restore(Rows rows) {
  beginResetModel();
  path_list_ = std::move(rows.path_list);
  rows_ = std::move(rows.rows);
  endResetModel();
}

int PackerModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int PackerModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant PackerModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const Row& row = rows_[index.row()];
  switch (index.column()) {
    case kName:
      if (role == Qt::DisplayRole || role == Qt::EditRole) return row.caption;
      break;
    case kSize:
      if (role == Qt::DisplayRole) return row.size_text;
      break;
    case kPath:
      // Long paths are cut in the middle; the tooltip shows them whole.
      if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return row.path_text;
      break;
  }
  return {};
}

QVariant PackerModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case kName:
      return Translated("ui::PackerModel", app::kNameColumn);
    case kSize:
      return Translated("ui::PackerModel", app::kSizeColumn);
    case kPath:
      return Translated("ui::PackerModel", app::kPathColumn);
  }
  return {};
}

Qt::ItemFlags PackerModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
  if (index.column() == kName) flags |= Qt::ItemIsEditable;
  return flags;
}

bool PackerModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || index.column() != kName || role != Qt::EditRole) return false;
  const QString caption = value.toString();
  // An empty or unchanged caption asks for nothing; otherwise false is still returned, because the
  // row changes only once SetCaption is called.
  if (caption.isEmpty() || caption == rows_[index.row()].caption) return false;
  emit RenameRequested(index.row(), caption);
  return false;
}

void PackerModel::SetCaption(int row, const QString& caption) {
  if (row < 0 || row >= rowCount()) return;
  Row& shown = rows_[row];
  shown.caption = caption;
  // Comparing with the display name of the row's own path means that renaming a file back to its
  // own name clears the mark again.
  shown.renamed = caption != DisplayNameText(shown.path_text.toStdU16String());
  const QModelIndex changed = index(row, kName);
  emit dataChanged(changed, changed, {Qt::DisplayRole, Qt::EditRole});
}

std::vector<std::u16string> PackerModel::FileNames() const {
  std::vector<std::u16string> names;
  for (qsizetype row = 0; row < rows_.size(); ++row) {
    if (!rows_[row].renamed) continue;
    // Example: with rows 1 and 3 of 5 renamed, the vector gets 4 entries, 0 and 2 empty; with none
    // renamed it stays empty.
    names.resize(static_cast<std::size_t>(row) + 1);
    names.back() = rows_[row].caption.toStdU16String();
  }
  return names;
}

}  // namespace ui
