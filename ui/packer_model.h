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
#include <string>
#include <vector>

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
  // The names the files are to be stored under, one per row, as
  // maf::WriteOptions::file_names wants them: a caption the user changed,
  // or empty for a file that keeps its own name.
  std::vector<std::u16string> FileNames() const;

  // Makes `caption` the caption of `row` and the name its file is stored
  // under; the caption must be a file name (no separator).
  void SetCaption(int row, const QString& caption);

  // Appends a row per file, in order, in one change of the list.
  void Append(const QList<File>& files);
  // Removes the rows `selection` covers, in one pass however many they are.
  // Returns the number removed.
  int Remove(const QItemSelection& selection);
  void RemoveAll();

  // The rows with their paths, as a whole, to put back later.
  struct Rows;
  // Takes every row out, leaving the list empty.
  Rows Take();
  // Puts `rows` in place of the rows the list has.
  void Restore(Rows rows);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // Only the caption can be edited: an edit asks for the file of its row to
  // be stored under that name (RenameRequested) and changes nothing itself.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

 signals:
  // The caption of `row` was edited to `caption`, another text than it had.
  void RenameRequested(int row, const QString& caption);

 private:
  struct Row {
    QString caption;
    QString size_text;
    QString path_text;
    bool renamed = false;  // the caption is not the file's own name
  };

  maf::PathList path_list_;
  QList<Row> rows_;  // row i shows path_list_[i]

 public:
  struct Rows {
    maf::PathList path_list;
    QList<Row> rows;
  };
};

}  // namespace ui
