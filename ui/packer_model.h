// The packer window's list as a table model that owns what a pack needs: the
// paths to pack (PathList) and the rows that show them, which therefore
// cannot get out of step.
#pragma once

#include <QAbstractTableModel>
#include <QItemSelection>
#include <QList>
#include <QString>
#include <cstdint>
#include <filesystem>

#include "maf/writer.h"

namespace ui {

class PackerModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { kName, kSize, kPath, kColumnCount };

  struct File {
    std::filesystem::path path;
    std::uint64_t size = 0;  // measured when the file was added
  };

  explicit PackerModel(QObject* parent = nullptr);

  // The full paths to pack, in the order of the rows.
  const maf::PathList& PathList() const { return path_list_; }
  // The number of rows.
  std::int32_t RowCount() const { return static_cast<std::int32_t>(path_list_.size()); }

  // Appends a row per file, in order, in one change of the list.
  void Append(const QList<File>& files);
  // Removes the rows `selection` covers, in one pass however many they are.
  // Returns the number removed.
  int Remove(const QItemSelection& selection);
  void RemoveAll();

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // Only the caption can be edited; the size text and the path stay.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

 private:
  struct Row {
    QString caption;
    QString size_text;
    QString path_text;
  };

  maf::PathList path_list_;
  QList<Row> rows_;  // row i shows path_list_[i]
};

}  // namespace ui
