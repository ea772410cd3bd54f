// Times the windows on large lists, offscreen: opening an archive of many
// members until its list is painted, adding files to the packer, removing
// a selection and removing all. Each is timed at two sizes, so that a cost
// that grows faster than the rows shows in the ratio.
//
//   ui_bench WORK_DIR     (QT_QPA_PLATFORM=offscreen)
//
// WORK_DIR must hold list.MAF (the archive to open) and d/ with the files
// that d.list names; bench/run.sh makes both.
#include <QApplication>
#include <QElapsedTimer>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QStringList>
#include <QTextStream>
#include <cstdio>
#include <fstream>
#include <string>

#include "Unit1.h"
#include "Unit2.h"

namespace {

double Seconds(const QElapsedTimer& timer) {
  return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

// Paints the list now, as the user would see it.
void Show(QWidget* list) {
  QApplication::processEvents();
  list->repaint();
}

QStringList Files(const std::string& work, int count) {
  QStringList files;
  std::ifstream list(work + "/d.list");
  std::string name;
  while (files.size() < count && std::getline(list, name)) {
    files << QString::fromStdString(work + "/d/" + name);
  }
  return files;
}

void Print(const char* what, int rows, double seconds) {
  std::printf("| %s | %d | %.3f |\n", what, rows, seconds);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: ui_bench WORK_DIR\n");
    return 2;
  }
  const std::string work = argv[1];
  unit1::TForm1 form1;
  unit2::TForm2 form2(&form1);
  form1.show();
  form2.show();
  QApplication::processEvents();

  std::printf("| windows | rows | seconds |\n|---|---|---|\n");
  for (int pass = 0; pass < 2; ++pass) {
    QElapsedTimer timer;
    timer.start();
    form1.OpenArchive(work + "/list.MAF");
    Show(form1.ListView1->viewport());
    Print("open an archive until its list is shown", form1.ListView1->topLevelItemCount(),
          Seconds(timer));
  }

  for (const int rows : {50000, 100000}) {
    const QStringList files = Files(work, rows);
    form2.BitBtn3Click();
    QElapsedTimer timer;
    timer.start();
    form2.AddFiles(files);
    Show(form2.ListView1->viewport());
    Print("add files to the packer", unit2::RowCount, Seconds(timer));

    // Every other row selected: the worst case for removing a selection.
    QItemSelection selection;
    auto* model = form2.ListView1->model();
    for (int row = 0; row < unit2::RowCount; row += 2) {
      selection.select(model->index(row, 0), model->index(row, model->columnCount() - 1));
    }
    form2.ListView1->selectionModel()->select(selection, QItemSelectionModel::Select);
    timer.restart();
    const int before = unit2::RowCount;
    form2.BitBtn2Click();
    Show(form2.ListView1->viewport());
    Print("remove every other row (half of them)", before, Seconds(timer));

    form2.AddFiles(files.mid(0, before - unit2::RowCount));
    timer.restart();
    const int all = unit2::RowCount;
    form2.BitBtn3Click();
    Show(form2.ListView1->viewport());
    Print("remove all", all, Seconds(timer));
  }
  return 0;
}
