/*
 * Runs the extract-here mode: each archive named after the option is opened and, if damaged,
 * reported on. Its recoverable members are then extracted beside it, one archive at a time on
 * app::Worker. ExtractHereRun owns the progress window, a message-only window and its own message
 * loop. The worker's tasks come through WindowTasks to that message-only window. Each job's end
 * callback either starts the next archive or sets finished_, and a posted WM_NULL wakes the loop
 * so it notices. status_ collects the exit code as the run goes.
 */
#include "extract_here.h"

#include <memory>

#include "app/jobs.h"
#include "app/open_archive.h"
#include "app/texts.h"
#include "app/worker.h"
#include "form_window.h"
#include "message_box.h"
#include "progress_window.h"
#include "win_text.h"
#include "window_tasks.h"

namespace win {
namespace {

constexpr wchar_t kTasksClassName[] = L"Quorvel.ExtractHere";

// The archives one after another on the worker. Its reports come to a
// message-only window of its own, since no other window is there.
class ExtractHereRun {
 public:
  ExtractHereRun(HINSTANCE instance, std::vector<std::filesystem::path> archives)
      : instance_(instance), archives_(std::move(archives)) {}
  ~ExtractHereRun() {
    progress_.Hide();
    if (tasks_window_ != nullptr) DestroyWindow(tasks_window_);
    if (font_ != nullptr) DeleteObject(font_);
  }

  int Exec() {
    // Registering also succeeds when the class already exists, so a second run in one process
    // still gets its classes.
    if (!RegisterFormClass(instance_, kTasksClassName, &ExtractHereRun::Procedure) ||
        !ProgressWindow::Register(instance_)) {
      return 1;
    }
    // HWND_MESSAGE makes the window message-only, never shown; `this` goes as the creation
    // parameter that Procedure stores.
    tasks_window_ = CreateWindowExW(0, kTasksClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    instance_, this);
    if (tasks_window_ == nullptr) return 1;
    // Tasks are routed to the window before any job can post one.
    tasks_.Attach(tasks_window_);
    const UINT dpi = GetDpiForSystem();
    font_ = MakeFormFont(dpi);
    // No owner window; the button asks the worker to stop, and the job's end then comes back as
    // cancelled.
    progress_.Show(instance_, nullptr, u"Quorvel", dpi, font_, [this] { worker_.Cancel(); });
    StartNext();
    // Skipped when StartNext already ended the run, e.g. the first archive could not be opened.
    if (extract_here_started_for_testing != nullptr && !finished_) {
      extract_here_started_for_testing(progress_.hwnd());
    }
    MSG message;
    // finished_ is checked before each wait; GetMessageW returning 0 on WM_QUIT or -1 on error
    // also ends the loop.
    while (!finished_ && GetMessageW(&message, nullptr, 0, 0) > 0) {
      // Gives the progress window dialog keyboard handling, such as Tab and its button's keys.
      if (progress_.hwnd() != nullptr && IsDialogMessageW(progress_.hwnd(), &message)) continue;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    return status_;
  }

 private:
  static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    // The run pointer is stored on WM_NCCREATE; messages before it find none and go to
    // DefWindowProcW.
    if (message == WM_NCCREATE) {
      SetWindowLongPtrW(
          hwnd, GWLP_USERDATA,
          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams));
    }
    auto* run = reinterpret_cast<ExtractHereRun*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // The worker's tasks, posted through tasks_, arrive as kRunTasksMessage and run here on this
    // thread.
    if (run != nullptr && message == kRunTasksMessage) {
      run->tasks_.RunQueued();
      return 0;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
  }

  // A failure ends the whole run, including archives not yet started.
  void Fail(std::exception_ptr failure) {
    status_ = 1;
    ShowFailure(progress_.hwnd(), failure);
    finished_ = true;
  }

  void StartNext() {
    // Past the last archive, the run ends with the status gathered so far.
    if (next_ >= archives_.size()) {
      finished_ = true;
      return;
    }
    const std::filesystem::path path = archives_[next_++];
    progress_.SetText(U(path.filename().wstring()));
    // Progress starts at 0 of 1 until the job reports its own totals.
    progress_.SetProgress(0, 1);
    maf::ArchiveDamage damage;
    // An archive that cannot be opened ends the run with a box; the later archives are not tried.
    try {
      damage = archive_.Open(path, maf::CodePage::Default());
    } catch (...) {
      Fail(std::current_exception());
      return;
    }
    // Every index from 0 to size-1 is offered; nullopt back means nothing can be extracted, and
    // the archive is skipped.
    std::vector<std::size_t> all(archive_.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    const std::optional<app::MemberSet> members = archive_.RecoverableMembers(std::move(all));
    // A damaged archive sets status 1 and its report is shown modally, before the rest is
    // extracted.
    if (!damage.sound()) {
      status_ = 1;
      const app::Report report =
          app::DamageReport(U(path.filename().wstring()), damage.messages,
                            static_cast<std::int64_t>(archive_.RecoverableCount()));
      ShowReport(progress_.hwnd(), report.text + u"\n\n" + report.informative, MB_ICONWARNING);
    }
    if (!members) {
      // Nothing to extract: on to the next archive without starting a job.
      StartNext();
      return;
    }
    app::ExtractRequest request;
    request.archive = path;
    request.members = members->members;
    request.records = members->records;
    // Beside the archive; a bare name such as x.maf has no parent path, so the current folder "."
    // is used.
    request.destination = path.has_parent_path() ? path.parent_path() : ".";
    request.code_page = archive_.code_page();
    auto job = std::make_unique<app::ExtractJob>(std::move(request));
    job->on_member_progress = [this](std::int64_t done, std::int64_t total, std::size_t member,
                                     std::int64_t) {
      // The member index is checked before it is used to name the member.
      if (member < archive_.size()) {
        progress_.SetText(app::kExtractingText + archive_.DisplayName(member));
      }
      progress_.SetProgress(done, total);
    };
    worker_.Start(std::move(job), [this](app::Job&, const app::JobEnd& end) {
      // Cancelling stops the whole run with status 1, a failure shows a box and stops, and success
      // moves on to the next archive.
      if (end.cancelled) {
        status_ = 1;
        finished_ = true;
      } else if (!end.done()) {
        Fail(end.failure);
      } else {
        StartNext();
      }
      // The loop looks at finished_ after a message.
      PostMessageW(tasks_window_, WM_NULL, 0, 0);
    });
  }

  HINSTANCE instance_;
  const std::vector<std::filesystem::path> archives_;
  std::size_t next_ = 0;
  // Exit code; it stays 0 only if nothing failed, was damaged or was stopped.
  int status_ = 0;
  bool finished_ = false;
  HWND tasks_window_ = nullptr;
  HFONT font_ = nullptr;
  ProgressWindow progress_;
  app::OpenArchive archive_;
  WindowTasks tasks_;  // before worker_: it outlives the worker's thread
  app::Worker worker_{tasks_.post()};
};

}  // namespace

std::optional<std::vector<std::filesystem::path>> ExtractHereArchives(
    const std::vector<std::wstring>& arguments) {
  // arguments[0] is the program; the option must be exactly the second argument, and all that
  // follows is taken as archives.
  if (arguments.size() < 2 || arguments[1] != kExtractHereOption) return std::nullopt;
  // May be empty when the option stands alone, which RunExtractHere answers with 2.
  return std::vector<std::filesystem::path>(arguments.begin() + 2, arguments.end());
}

int RunExtractHere(HINSTANCE instance, const std::vector<std::filesystem::path>& archives) {
  if (archives.empty()) return 2;
  ExtractHereRun run(instance, archives);
  return run.Exec();
}

}  // namespace win
