// The main window's part in saving opened members back: a file extracted
// for "Открыть" is watched, and each save of it in its application is
// offered for the archive it came from, replaced there by a job on the
// worker.
#include <QAbstractItemView>
#include <QProgressBar>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <utility>

#include "Unit1.h"
#include "error_box.h"
#include "jobs.h"
#include "maf/reader.h"
#include "opened_members.h"
#include "qt_text.h"

namespace unit1 {
namespace {

// Where the user's work is, for every box that says it was not put back.
QString KeptNote(const QString& file) {
  return QStringLiteral("Изменённый файл остался здесь: %1").arg(file);
}

}  // namespace

void TForm1::WatchOpenedMember(const QString& file) {
  if (!opening_member_ || !temporary_) return;
  const std::size_t member = *opening_member_;
  opening_member_.reset();
  if (member >= maf::FileTable.size()) return;
  if (!opened_) {
    opened_ = std::make_unique<ui::OpenedMembers>(*temporary_);
    connect(opened_.get(), &ui::OpenedMembers::Waiting, this, &TForm1::AskWaitingSaves);
    // A save made while a job ran is asked about once it has ended and its
    // own boxes are closed.
    connect(&worker_, &ui::Worker::Finished, this, &TForm1::AskWaitingSaves, Qt::QueuedConnection);
  }
  opened_->Add(file, {ArchiveName, member, maf::FileTable[member].fn, model_->DisplayName(member),
                      CodePage()});
}

void TForm1::AskWaitingSaves() {
  while (opened_ && !asking_save_back_ && !Busy() && !close_when_idle_) {
    const QString file = opened_->TakeWaiting();
    if (file.isEmpty()) return;
    asking_save_back_ = true;
    ui::Guarded([&] { AskToSaveBack(file); });
    asking_save_back_ = false;
  }
}

bool TForm1::StillOpen(const ui::OpenedMember& member) const {
  return !ArchiveName.empty() && ArchiveName == member.archive &&
         member.member < maf::FileTable.size() &&
         maf::FileTable[member.member].fn == member.stored_name;
}

void TForm1::ShowNotSavedBack(const ui::OpenedMember& member, const QString& file) {
  const QString archive = ui::PathText(member.archive.filename());
  const QString why =
      ArchiveName == member.archive
          ? QStringLiteral("архив %1 изменился, и этого файла на прежнем месте в нём нет.")
                .arg(archive)
          : QStringLiteral("архив %1, из которого он открыт, больше не открыт.").arg(archive);
  ui::ShowReport(QMessageBox::Warning,
                 QStringLiteral("Файл %1 не обновлён в архиве: %2").arg(member.display_name, why),
                 KeptNote(file));
}

void TForm1::AskToSaveBack(const QString& file) {
  const ui::OpenedMember* found = opened_->Find(file);
  if (found == nullptr) return;
  const ui::OpenedMember member = *found;
  if (!StillOpen(member)) {
    opened_->Accept(file);
    ShowNotSavedBack(member, file);
    return;
  }
  const bool yes = ui::Ask(QStringLiteral("Обновить файл %1 в архиве?").arg(member.display_name),
                           QStringLiteral("Файл в архиве %1 будет заменён сохранённым.")
                               .arg(ui::PathText(member.archive.filename())));
  // The file is taken as it is now: a save made while the question was up
  // is in the copy, or declined with it.
  opened_->Accept(file);
  if (!yes) {
    opened_->SetUnsaved(file, false);
    return;
  }
  if (Busy() || !StillOpen(member)) {
    ShowNotSavedBack(member, file);
    return;
  }
  auto job = std::make_unique<ui::ReplaceJob>(ui::ReplaceRequest{
      member.archive, member.member, member.stored_name, ui::TextPath(file), CodePage()});
  connect(job.get(), &ui::Job::Progress, this, &TForm1::ShowWriteProgress);
  connect(job.get(), &ui::ReplaceJob::Finished, this,
          [this, file](const ui::JobEnd& end, bool matched) { FinishReplace(end, matched, file); });
  SetStatusText(QString::fromUtf16(ui::kUpdatingText));
  ResetProgress();
  StartJob(std::move(job), QStringLiteral("Остановить обновление"));
}

void TForm1::FinishReplace(const ui::JobEnd& end, bool matched, const QString& file) {
  UpdateActions();
  // No question comes up over this job's own box.
  asking_save_back_ = true;
  const ui::OpenedMember* member = opened_->Find(file);
  if (end.done() && matched) {
    opened_->SetUnsaved(file, false);
    const QModelIndex current = ListView1->currentIndex();
    const std::optional<std::size_t> current_member =
        current.isValid() ? std::optional<std::size_t>(proxy_->Member(current)) : std::nullopt;
    ReloadArchive();
    if (!ArchiveName.empty()) {
      if (current_member && *current_member < static_cast<std::size_t>(model_->rowCount())) {
        ListView1->setCurrentIndex(
            proxy_->mapFromSource(model_->index(static_cast<int>(*current_member), 0)));
      }
      SetStatusText(QString::fromUtf16(ui::kUpdatedText));
    }
  } else {
    ProgressBar1->setValue(0);
    SetStatusText(
        QString::fromUtf16(end.cancelled ? ui::kUpdateStoppedText : ui::kUpdateFailedText),
        KeptNote(file));
    if (end.failure) {
      ui::ShowFailureNoting(end.failure, KeptNote(file));
    } else if (!end.cancelled && member != nullptr) {
      ShowNotSavedBack(*member, file);
    }
  }
  asking_save_back_ = false;
  emit ReplaceFinished();
  CloseIfAsked();
}

}  // namespace unit1
