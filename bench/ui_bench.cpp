// Times the windows on large lists, offscreen: with a million members,
// opening the archive until its list is painted, sorting it by name,
// filtering it key by key (typing, then taking the keys back), sorting it by size and by folder,
// selecting all and starting to
// extract them, and the window process's peak memory; then opening an archive of many members until
// its list is painted, extracting all of its members through the window (to compare with `maf
// extract` of the same archive), adding files to the packer, removing a selection and removing all.
// The list operations are timed at two sizes, so that a cost that grows faster than the rows shows
// in the ratio.
//
//   ui_bench WORK_DIR [MAF]     (QT_QPA_PLATFORM=offscreen; RUNS, default 5)
//
// WORK_DIR must hold list.MAF (the archive to open) and d/ with the files
// that d.list names, and may hold million.MAF; bench/run.sh makes them. Extraction goes to
// WORK_DIR/ui-out, emptied before each run; with MAF, the `maf` program,
// its extraction of the same archive takes turns with the window's.
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QProcess>
#include <QStringList>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

double PeakMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void Print(const char* what, int rows, double seconds) {
  std::printf("| %s | %d | %.3f | %.0f |\n", what, rows, seconds, PeakMiB());
  std::fflush(stdout);
}

// The main window on WORK_DIR/million.MAF: opening it until the list is
// painted, sorting by name until painted, the filter key by key, sorting by
// size and by folder, selecting every row, and the time
// from the extract command to the status bar naming the first member
// extracted; the extraction is then stopped. Prints the process's peak
// memory so far, which these steps set.
void MillionMembers(unit1::TForm1& form1, const std::filesystem::path& work) {
  const std::filesystem::path archive = work / "million.MAF";
  if (!std::filesystem::exists(archive)) return;
  std::printf(
      "| windows, 1,000,000 members | rows | seconds | peak MiB so far |\n|---|---|---|---|\n");
  QElapsedTimer timer;
  timer.start();
  form1.OpenArchive(archive);
  Show(form1.ListView1->viewport());
  Print("open the archive until its list is shown", form1.Model()->rowCount(), Seconds(timer));

  timer.restart();
  form1.ListView1->sortByColumn(ui::ArchiveModel::kName, Qt::DescendingOrder);
  Show(form1.ListView1->viewport());
  Print("sort by name (descending) until shown", form1.SortedModel()->rowCount(), Seconds(timer));

  // The filter, typed key by key with the list sorted by name, then taken
  // back key by key: each step timed until the list is painted.
  const QString typed = QStringLiteral("m00042");
  form1.FilterBar1->Start();
  for (int length = 1; length <= typed.size(); ++length) {
    timer.restart();
    form1.FilterBar1->Field()->setText(typed.left(length));
    Show(form1.ListView1->viewport());
    const std::string what = "filter, key " + std::to_string(length) + " typed (\"" +
                             typed.left(length).toStdString() + "\")";
    Print(what.c_str(), form1.SortedModel()->rowCount(), Seconds(timer));
  }
  for (int length = static_cast<int>(typed.size()) - 1; length >= 0; --length) {
    timer.restart();
    form1.FilterBar1->Field()->setText(typed.left(length));
    Show(form1.ListView1->viewport());
    const std::string what =
        "filter, key taken back (\"" + typed.left(length).toStdString() + "\")";
    Print(what.c_str(), form1.SortedModel()->rowCount(), Seconds(timer));
  }
  form1.FilterBar1->Stop(form1.ListView1);

  timer.restart();
  form1.ListView1->sortByColumn(ui::ArchiveModel::kSize, Qt::AscendingOrder);
  Show(form1.ListView1->viewport());
  Print("sort by size until shown", form1.SortedModel()->rowCount(), Seconds(timer));
  timer.restart();
  form1.ListView1->sortByColumn(ui::ArchiveModel::kFolder, Qt::AscendingOrder);
  Show(form1.ListView1->viewport());
  Print("sort by folder until shown", form1.SortedModel()->rowCount(), Seconds(timer));

  timer.restart();
  form1.ListView1->selectAll();
  Show(form1.ListView1->viewport());
  Print("select all", form1.SortedModel()->rowCount(), Seconds(timer));

  const std::filesystem::path out = work / "ui-million";
  std::filesystem::remove_all(out);
  std::filesystem::create_directory(out);
  QEventLoop started;
  const auto connection = QObject::connect(
      &form1, &unit1::TForm1::StatusTextChanged, &started, [&](const QString& text) {
        if (text.startsWith(QString::fromUtf16(unit1::kExtractingText))) started.quit();
      });
  timer.restart();
  form1.ExtractTo(out);
  if (form1.Busy()) started.exec();
  Print("extract the selection until the first member is named", form1.SortedModel()->rowCount(),
        Seconds(timer));
  QObject::disconnect(connection);
  if (form1.Busy()) {
    QEventLoop finished;
    QObject::connect(&form1, &unit1::TForm1::ExtractFinished, &finished, &QEventLoop::quit);
    form1.ToolButton6Click();  // stop
    if (form1.Busy()) finished.exec();
  }
  std::filesystem::remove_all(out);
  std::printf("\nPeak memory of the window process with 1,000,000 members listed: %.1f MiB\n\n",
              PeakMiB());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: ui_bench WORK_DIR [MAF]\n");
    return 2;
  }
  const std::string work = argv[1];
  const QString maf = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
  unit1::TForm1 form1;
  unit2::TForm2 form2(&form1);
  form1.show();
  form2.show();
  QApplication::processEvents();

  MillionMembers(form1, work);

  std::printf("| windows | rows | seconds | peak MiB so far |\n|---|---|---|---|\n");
  for (int pass = 0; pass < 2; ++pass) {
    QElapsedTimer timer;
    timer.start();
    form1.OpenArchive(work + "/list.MAF");
    Show(form1.ListView1->viewport());
    Print("open an archive until its list is shown", form1.Model()->rowCount(), Seconds(timer));
  }

  // Extraction of every member through the window, as the extract button
  // does it once the folder is chosen, taking turns with `maf extract` of
  // the same archive when its path is given, so that both meet the same
  // state of the disk: one warm-up each, then the means of RUNS.
  const char* runs_text = std::getenv("RUNS");
  const int runs = runs_text != nullptr ? std::max(1, std::atoi(runs_text)) : 5;
  const std::filesystem::path out = std::filesystem::path(work) / "ui-out";
  const auto fresh_folder = [&] {
    std::filesystem::remove_all(out);
    std::filesystem::create_directory(out);
    ::sync();  // the removal's writes are not charged to the next run
  };
  double window_total = 0;
  double maf_total = 0;
  for (int run = 0; run <= runs; ++run) {
    fresh_folder();
    QEventLoop loop;
    QObject::connect(&form1, &unit1::TForm1::ExtractFinished, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    form1.ExtractTo(out);
    loop.exec();
    if (run > 0) window_total += Seconds(timer);
    if (!form1.StatusText().startsWith(QStringLiteral("Готово"))) {
      std::fprintf(stderr, "extraction ended on \"%s\"\n", qPrintable(form1.StatusText()));
      return 1;
    }
    if (maf.isEmpty()) continue;
    fresh_folder();
    timer.restart();
    const int status = QProcess::execute(
        maf, {QStringLiteral("extract"), QString::fromStdString(work + "/list.MAF"),
              QStringLiteral("-C"), QString::fromStdString(out.string())});
    if (run > 0) maf_total += Seconds(timer);
    if (status != 0) {
      std::fprintf(stderr, "maf extract failed\n");
      return 1;
    }
  }
  std::filesystem::remove_all(out);
  const int members = form1.Model()->rowCount();
  Print("extract all members through the window (mean)", members, window_total / runs);
  if (!maf.isEmpty()) {
    Print("extract all members with maf extract, in turn (mean)", members, maf_total / runs);
    std::printf("\nThe window's extraction takes %.2f times as long as maf's.\n\n",
                window_total / maf_total);
    std::printf("| windows | rows | seconds | peak MiB so far |\n|---|---|---|---|\n");
  }

  for (const int rows : {50000, 100000}) {
    const QStringList files = Files(work, rows);
    form2.BitBtn3Click();
    QElapsedTimer timer;
    timer.start();
    form2.AddFiles(files);
    Show(form2.ListView1->viewport());
    Print("add files to the packer", form2.RowCount(), Seconds(timer));

    // Every other row selected: the worst case for removing a selection.
    QItemSelection selection;
    auto* model = form2.ListView1->model();
    for (int row = 0; row < form2.RowCount(); row += 2) {
      selection.select(model->index(row, 0), model->index(row, model->columnCount() - 1));
    }
    form2.ListView1->selectionModel()->select(selection, QItemSelectionModel::Select);
    timer.restart();
    const int before = form2.RowCount();
    form2.BitBtn2Click();
    Show(form2.ListView1->viewport());
    Print("remove every other row (half of them)", before, Seconds(timer));

    form2.AddFiles(files.mid(0, before - form2.RowCount()));
    timer.restart();
    const int all = form2.RowCount();
    form2.BitBtn3Click();
    Show(form2.ListView1->viewport());
    Print("remove all", all, Seconds(timer));
  }
  return 0;
}
