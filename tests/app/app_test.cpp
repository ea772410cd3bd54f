// The windows' work without a window: jobs on the worker with their
// reports and ends delivered through the front end's queue, the open
// archive with its damage, and the texts the windows build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "app/drops.h"
#include "app/jobs.h"
#include "app/open_archive.h"
#include "app/texts.h"
#include "app/worker.h"
#include "maf/errors.h"
#include "maf/format.h"
#include "maf_bytes.h"
#include "test_support.h"

namespace app {
namespace {

using maf::test::BuildArchive;
using maf::test::ReadBytes;
using maf::test::WriteBytes;

// The window's thread as a test sees it: posted tasks wait in a queue
// until the test runs them.
class WindowQueue {
 public:
  Post post() {
    return [this](std::function<void()> task) {
      std::lock_guard<std::mutex> lock(mutex_);
      tasks_.push_back(std::move(task));
      posted_.notify_all();
    };
  }

  // Runs the tasks posted, waiting for more, until `until` holds.
  void RunUntil(const std::function<bool()>& until) {
    while (!until()) {
      std::function<void()> task;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        posted_.wait(lock, [&] { return !tasks_.empty(); });
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
    }
  }

  // Runs what is queued now, without waiting.
  void RunQueued() {
    for (;;) {
      std::function<void()> task;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (tasks_.empty()) return;
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> tasks_;
};

// Reports steps 1 to `steps`, then does what `end` says.
class StepJob : public Job {
 public:
  enum End { kDone, kFail, kWaitForStop };
  StepJob(int steps, End end) : steps_(steps), end_(end) {}
  void Run() override {
    for (int i = 1; i <= steps_; ++i) {
      if (!Report(i, steps_, [i] { return u"step " + std::u16string(1, u'0' + i % 10); })) {
        throw maf::Cancelled();
      }
    }
    if (end_ == kFail) throw std::runtime_error("broken");
    if (end_ == kWaitForStop) {
      while (Report(steps_, steps_, [] { return std::u16string(); })) {
      }
      throw maf::Cancelled();
    }
    result = 42;
  }
  int result = 0;

 private:
  const int steps_;
  const End end_;
};

class WorkerTest : public ::testing::Test {
 protected:
  void SetUp() override { Job::report_interval = std::chrono::milliseconds(0); }
  void TearDown() override { Job::report_interval = std::chrono::milliseconds(40); }

  // Runs `job` to its end; returns how it ended, with its reports in
  // `reports` and its result in `result`.
  JobEnd RunToEnd(std::unique_ptr<StepJob> job) {
    job->on_progress = [this](std::int64_t done, std::int64_t total, const std::u16string& name) {
      reports.push_back(std::to_string(done) + "/" + std::to_string(total) + " " +
                        std::string(name.begin(), name.end()));
    };
    std::optional<JobEnd> end;
    EXPECT_TRUE(worker.Start(std::move(job), [&](Job& ended, const JobEnd& how) {
      EXPECT_FALSE(worker.busy());
      result = static_cast<StepJob&>(ended).result;
      end = how;
    }));
    EXPECT_TRUE(worker.busy());
    queue.RunUntil([&] { return end.has_value(); });
    return *end;
  }

  WindowQueue queue;
  Worker worker{queue.post()};
  std::vector<std::string> reports;
  int result = 0;
};

TEST_F(WorkerTest, ReportsArriveInOrderBeforeTheEnd) {
  const JobEnd end = RunToEnd(std::make_unique<StepJob>(3, StepJob::kDone));
  EXPECT_TRUE(end.done());
  EXPECT_EQ(result, 42);
  EXPECT_EQ(reports, (std::vector<std::string>{"1/3 step 1", "2/3 step 2", "3/3 step 3"}));
}

TEST_F(WorkerTest, FailuresAndStopsAreTheJobsEnd) {
  JobEnd end = RunToEnd(std::make_unique<StepJob>(1, StepJob::kFail));
  ASSERT_NE(end.failure, nullptr);
  EXPECT_FALSE(end.cancelled);
  EXPECT_THROW(std::rethrow_exception(end.failure), std::runtime_error);

  auto waiting = std::make_unique<StepJob>(1, StepJob::kWaitForStop);
  waiting->on_progress = [this](std::int64_t, std::int64_t, const std::u16string&) {
    worker.Cancel();
  };
  std::optional<JobEnd> stopped;
  ASSERT_TRUE(worker.Start(std::move(waiting), [&](Job&, const JobEnd& how) { stopped = how; }));
  queue.RunUntil([&] { return stopped.has_value(); });
  EXPECT_TRUE(stopped->cancelled);
  EXPECT_EQ(stopped->failure, nullptr);
}

// Reports closer together than the interval are dropped, the first never.
TEST_F(WorkerTest, ReportsAreCoalesced) {
  Job::report_interval = std::chrono::hours(1);
  EXPECT_TRUE(RunToEnd(std::make_unique<StepJob>(50, StepJob::kDone)).done());
  EXPECT_EQ(reports, (std::vector<std::string>{"1/50 step 1"}));
}

// One job at a time; the finished function may start the next.
TEST_F(WorkerTest, OneJobAtATimeAndTheNextFromTheEnd) {
  std::vector<int> ended;
  std::function<void(Job&, const JobEnd&)> finished = [&](Job&, const JobEnd& end) {
    ended.push_back(end.done() ? 1 : 0);
    if (ended.size() < 3) {
      EXPECT_TRUE(worker.Start(std::make_unique<StepJob>(2, StepJob::kDone), finished));
    }
  };
  ASSERT_TRUE(worker.Start(std::make_unique<StepJob>(2, StepJob::kDone), finished));
  EXPECT_FALSE(worker.Start(std::make_unique<StepJob>(2, StepJob::kDone), {}));
  queue.RunUntil([&] { return ended.size() == 3; });
  EXPECT_EQ(ended, (std::vector<int>{1, 1, 1}));
  EXPECT_FALSE(worker.busy());
}

// A window that goes while its job runs stops the job and waits for it;
// nothing of that job reaches the window afterwards.
TEST(WorkerLifetimeTest, AWorkerGoneStopsItsJobAndDropsItsTasks) {
  Job::report_interval = std::chrono::milliseconds(0);
  WindowQueue queue;
  bool heard = false;
  {
    Worker worker(queue.post());
    auto job = std::make_unique<StepJob>(1, StepJob::kWaitForStop);
    job->on_progress = [&](std::int64_t, std::int64_t, const std::u16string&) { heard = true; };
    ASSERT_TRUE(worker.Start(std::move(job), [&](Job&, const JobEnd&) { heard = true; }));
  }
  queue.RunQueued();
  EXPECT_FALSE(heard);
  Job::report_interval = std::chrono::milliseconds(40);
}

class AppArchiveTest : public maf::test::FolderTest {
 protected:
  void SetUp() override { Job::report_interval = std::chrono::milliseconds(0); }
  void TearDown() override { Job::report_interval = std::chrono::milliseconds(40); }

  // Runs `job` on a worker to its end; `read` sees it, its results in
  // place, before it goes.
  template <typename J>
  JobEnd RunJob(std::unique_ptr<J> job, const std::function<void(J&)>& read = {}) {
    WindowQueue queue;
    Worker worker(queue.post());
    std::optional<JobEnd> end;
    EXPECT_TRUE(worker.Start(std::move(job), [&](Job& ended, const JobEnd& how) {
      if (read) read(static_cast<J&>(ended));
      end = how;
    }));
    queue.RunUntil([&] { return end.has_value(); });
    return *end;
  }

  std::filesystem::path Archive(const std::vector<maf::test::Member>& members) {
    const auto path = folder_ / "a.MAF";
    WriteBytes(path, BuildArchive(members));
    return path;
  }
};

// Extraction into a folder of its own, named after the archive, with the
// member in hand reported by position; a failed one removes the folder it
// made when nothing went into it.
TEST_F(AppArchiveTest, ExtractionReportsMembersAndCleansUpAfterAFailure) {
  const std::string big(200 * 1024, 'b');
  const auto archive = Archive({{"C:\\d\\small.txt", "s"}, {"C:\\d\\big.bin", big}});
  std::filesystem::create_directory(folder_ / "out");
  ExtractRequest request;
  request.archive = archive;
  request.members = {1, 0};
  request.destination = folder_ / "out";
  request.folder_name = "a";
  request.list_files = true;
  auto job = std::make_unique<ExtractJob>(request);
  std::vector<std::size_t> in_hand;
  std::int64_t most_bytes = 0;
  job->on_member_progress = [&](std::int64_t done, std::int64_t total, std::size_t member,
                                std::int64_t bytes) {
    EXPECT_LE(done, total);
    EXPECT_LE(bytes, done);
    most_bytes = std::max(most_bytes, bytes);
    in_hand.push_back(member);
  };
  Extraction extraction;
  EXPECT_TRUE(RunJob<ExtractJob>(std::move(job), [&](ExtractJob& j) {
                extraction = j.extraction();
              }).done());
  EXPECT_EQ(extraction.folder, folder_ / "out" / "a");
  EXPECT_EQ(extraction.count, 2u);
  EXPECT_EQ(extraction.first, folder_ / "out" / "a" / "big.bin");
  EXPECT_EQ(extraction.files.size(), 2u);
  EXPECT_EQ(ReadBytes(folder_ / "out" / "a" / "small.txt"), "s");
  ASSERT_FALSE(in_hand.empty());
  EXPECT_EQ(in_hand.front(), 1u);
  EXPECT_EQ(in_hand.back(), 0u);
  EXPECT_GT(most_bytes, 0);  // the bytes copied, for a speed

  // A member beyond the directory: refused before anything is written.
  ExtractRequest beyond = request;
  beyond.members = {5};
  const JobEnd failed = RunJob(std::make_unique<ExtractJob>(beyond));
  EXPECT_NE(failed.failure, nullptr);
  EXPECT_EQ(maf::test::Listing(folder_ / "out"), (std::set<std::string>{"a"}));
}

// Editing jobs change the archive, or leave it as it was with the reason.
TEST_F(AppArchiveTest, EditingJobsChangeTheArchiveOrNothing) {
  const auto archive = Archive({{"C:\\x.txt", "x"}, {"C:\\y.txt", "yy"}});
  EXPECT_TRUE(RunJob(std::make_unique<RenameJob>(
                         RenameRequest{archive, 1, u"C:\\z.txt", maf::CodePage::Default()}))
                  .done());
  EXPECT_EQ(ReadBytes(archive), BuildArchive({{"C:\\x.txt", "x"}, {"C:\\z.txt", "yy"}}));

  const std::string before = ReadBytes(archive);
  const JobEnd refused = RunJob(std::make_unique<RenameJob>(
      RenameRequest{archive, 0, u"C:\\日本.txt", maf::CodePage::Default()}));
  ASSERT_NE(refused.failure, nullptr);
  EXPECT_THROW(std::rethrow_exception(refused.failure), maf::PackError);
  EXPECT_EQ(ReadBytes(archive), before);

  EXPECT_TRUE(
      RunJob(std::make_unique<DeleteJob>(DeleteRequest{archive, {0}, maf::CodePage::Default()}))
          .done());
  EXPECT_EQ(ReadBytes(archive), BuildArchive({{"C:\\z.txt", "yy"}}));

  const auto added = Source("added.txt", "new");
  std::vector<std::u16string> progress;
  auto add =
      std::make_unique<AddFilesJob>(AddRequest{archive, {added}, maf::CodePage::Default(), {}});
  add->on_progress = [&](std::int64_t, std::int64_t, const std::u16string& name) {
    if (!name.empty()) progress.push_back(name);
  };
  EXPECT_TRUE(RunJob(std::move(add)).done());
  EXPECT_EQ(ReadBytes(archive), BuildArchive({{"C:\\z.txt", "yy"}, {added.string(), "new"}}));
  EXPECT_NE(std::find(progress.begin(), progress.end(), u"added.txt"), progress.end());
}

// A pack whose names the code page cannot hold says so in its notices.
TEST_F(AppArchiveTest, PackGathersTheWritersNotices) {
  const auto plain = Source("plain.txt", "p");
  const auto japanese = Source("日本.txt", "j");
  std::vector<std::string> notices;
  EXPECT_TRUE(RunJob<PackJob>(
                  std::make_unique<PackJob>(PackRequest{folder_ / "p.MAF", {plain, japanese}, {}}),
                  [&](PackJob& j) { notices = j.notices(); })
                  .done());
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find("日本.txt"), std::string::npos) << notices[0];
}

// Names given for the files are the ones stored, when packing and adding.
TEST_F(AppArchiveTest, PackAndAddStoreTheNamesGivenForTheFiles) {
  const auto first = Source("first.txt", "1");
  const auto second = Source("second.txt", "2");
  const auto archive = folder_ / "n.MAF";
  EXPECT_TRUE(
      RunJob(std::make_unique<PackJob>(PackRequest{archive, {first}, {u"one.txt"}})).done());
  EXPECT_TRUE(RunJob(std::make_unique<AddFilesJob>(
                         AddRequest{archive, {second}, maf::CodePage::Default(), {u"two.txt"}}))
                  .done());
  EXPECT_EQ(ReadBytes(archive), BuildArchive({{(first.parent_path() / "one.txt").string(), "1"},
                                              {(second.parent_path() / "two.txt").string(), "2"}}));
}

// Adding names the members it keeps apart from the files it adds, when the
// window asks for them apart.
TEST_F(AppArchiveTest, AddingReportsKeptMembersApart) {
  const auto archive = Archive({{"C:\\kept.txt", "k"}});
  const auto added = Source("added.txt", "a");
  std::vector<std::u16string> adding;
  std::vector<std::u16string> keeping;
  auto add =
      std::make_unique<AddFilesJob>(AddRequest{archive, {added}, maf::CodePage::Default(), {}});
  add->on_progress = [&](std::int64_t, std::int64_t, const std::u16string& name) {
    if (!name.empty()) adding.push_back(name);
  };
  add->on_kept_progress = [&](std::int64_t done, std::int64_t total, const std::u16string& name) {
    EXPECT_LE(done, total);
    keeping.push_back(name);
  };
  EXPECT_TRUE(RunJob(std::move(add)).done());
  EXPECT_EQ(std::count(keeping.begin(), keeping.end(), u"kept.txt"), 1);
  EXPECT_EQ(std::count(keeping.begin(), keeping.end(), u"added.txt"), 0);
  EXPECT_EQ(std::count(adding.begin(), adding.end(), u"added.txt"), 1);
  EXPECT_EQ(std::count(adding.begin(), adding.end(), u"kept.txt"), 0);
}

// Replacing gives the member the file's bytes while the member there still
// has the name asked for; otherwise it writes nothing.
TEST_F(AppArchiveTest, ReplacingChecksTheMemberIsStillThere) {
  const auto archive = Archive({{"C:\\a.txt", "a"}, {"C:\\b.txt", "b"}});
  const auto edited = Source("edited.txt", "edited");
  bool matched = false;
  EXPECT_TRUE(RunJob<ReplaceJob>(std::make_unique<ReplaceJob>(ReplaceRequest{
                                     archive, 1, "C:\\b.txt", edited, maf::CodePage::Default()}),
                                 [&](ReplaceJob& j) { matched = j.matched(); })
                  .done());
  EXPECT_TRUE(matched);
  EXPECT_EQ(ReadBytes(archive), BuildArchive({{"C:\\a.txt", "a"}, {"C:\\b.txt", "edited"}}));

  const std::string before = ReadBytes(archive);
  EXPECT_TRUE(RunJob<ReplaceJob>(std::make_unique<ReplaceJob>(ReplaceRequest{
                                     archive, 0, "C:\\b.txt", edited, maf::CodePage::Default()}),
                                 [&](ReplaceJob& j) { matched = j.matched(); })
                  .done());
  EXPECT_FALSE(matched);
  EXPECT_EQ(ReadBytes(archive), before);
}

// With full paths and a folder key, extraction starts below the folders
// all the members share, compared by their keys; without a key every
// stored folder is made.
TEST_F(AppArchiveTest, ExtractionWithFoldersCanStartBelowTheSharedOnes) {
  const auto archive = Archive({{"C:\\Data\\a.txt", "a"}, {"C:\\DATA\\sub\\b.txt", "b"}});
  ExtractRequest request;
  request.archive = archive;
  request.members = {0, 1};
  request.full_paths = true;
  request.destination = folder_ / "all";
  std::filesystem::create_directory(request.destination);
  EXPECT_TRUE(RunJob(std::make_unique<ExtractJob>(request)).done());
  EXPECT_EQ(ReadBytes(folder_ / "all" / "Data" / "a.txt"), "a");

  request.destination = folder_ / "below";
  std::filesystem::create_directory(request.destination);
  request.shared_folder_key = [](std::string_view folder) {
    std::string key(folder);
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
  };
  EXPECT_EQ(SharedFolderCount(request), 1u);
  EXPECT_TRUE(RunJob(std::make_unique<ExtractJob>(request)).done());
  EXPECT_EQ(ReadBytes(folder_ / "below" / "a.txt"), "a");
  EXPECT_EQ(ReadBytes(folder_ / "below" / "sub" / "b.txt"), "b");
}

// A damaged archive lists what could be read; members whose data is gone
// cannot be taken out, and those that can carry their records.
TEST_F(AppArchiveTest, OpenArchiveKnowsWhatIsDamaged) {
  OpenArchive open;
  const auto sound = Archive({{"C:\\d\\\xCF\xF0\xE8.txt", "abc"}, {"C:\\e.txt", ""}});
  EXPECT_TRUE(open.Open(sound, maf::CodePage::Default()).sound());
  EXPECT_EQ(open.size(), 2u);
  EXPECT_FALSE(open.damaged());
  EXPECT_EQ(open.DisplayName(0), u"При.txt");
  EXPECT_EQ(open.TotalSize(), 3u);
  open.SetCodePage(maf::CodePage(866));
  EXPECT_EQ(open.DisplayName(0), u"╧Ёш.txt");
  const auto all = open.RecoverableMembers({1, 0});
  ASSERT_TRUE(all.has_value());
  EXPECT_EQ(all->members, (std::vector<std::size_t>{1, 0}));
  EXPECT_TRUE(all->records.empty());

  // The second member's data runs past the end of the file.
  std::string cut = BuildArchive({{"C:\\a.txt", "aaaa"}, {"C:\\b.txt", "bbbb"}});
  cut.resize(cut.size() - 2);
  WriteBytes(sound, cut);
  EXPECT_FALSE(open.Open(sound, maf::CodePage::Default()).sound());
  EXPECT_TRUE(open.damaged());
  EXPECT_TRUE(open.Recoverable(0));
  EXPECT_FALSE(open.Recoverable(1));
  EXPECT_EQ(open.LostReason(0), "");
  EXPECT_EQ(open.LostReason(1),
            "Its data (bytes 568 to 571) lies beyond the end of the file, which has 570 bytes.");
  EXPECT_EQ(open.RecoverableCount(), 1u);
  const auto some = open.RecoverableMembers({1, 0});
  ASSERT_TRUE(some.has_value());
  EXPECT_EQ(some->members, (std::vector<std::size_t>{0}));
  ASSERT_EQ(some->records.size(), 1u);
  EXPECT_EQ(some->records[0].fn, "C:\\a.txt");
  EXPECT_FALSE(open.RecoverableMembers({1}).has_value());

  // Nothing readable: refused, and nothing is open.
  WriteBytes(sound, std::string("\x05\0\0\0", 4));
  EXPECT_THROW(open.Open(sound, maf::CodePage::Default()), maf::DamagedArchiveError);
  EXPECT_FALSE(open.is_open());
  EXPECT_EQ(open.size(), 0u);
}

TEST(TextsTest, KnownCodePagesHaveTheirNames) {
  ASSERT_NE(KnownCodePageText(maf::CodePage(1251)), nullptr);
  EXPECT_EQ(std::u16string(KnownCodePageText(maf::CodePage(1251))), u"Windows-1251 (кириллица)");
  EXPECT_EQ(CodePageText(maf::CodePage(1251)), u"Windows-1251 (кириллица)");
  EXPECT_EQ(KnownCodePageText(maf::CodePage(12345)), nullptr);
  EXPECT_EQ(CodePageText(maf::CodePage(12345)), u"Кодовая страница 12345");
}

TEST(TextsTest, FilesAreCountedInRussian) {
  const std::pair<std::int64_t, std::u16string> cases[] = {
      {0, u"0 файлов"},  {1, u"1 файл"},       {2, u"2 файла"},      {4, u"4 файла"},
      {5, u"5 файлов"},  {11, u"11 файлов"},   {12, u"12 файлов"},   {21, u"21 файл"},
      {22, u"22 файла"}, {111, u"111 файлов"}, {1001, u"1001 файл"}, {114, u"114 файлов"},
  };
  for (const auto& [count, text] : cases) EXPECT_EQ(FilesText(count), text) << count;
}

TEST(TextsTest, ArchiveNamesGetTheExtensionOnce) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"out", u"out.MAF"},
      {u"out.MAF", u"out.MAF"},
      {u"out.maf", u"out.maf"},
      {u"out.Maf", u"out.Maf"},
      {u"out.maf.txt", u"out.maf.txt.MAF"},
      {u"архив", u"архив.MAF"},
      {u"", u".MAF"},
  };
  for (const auto& [typed, name] : cases) {
    EXPECT_EQ(ArchiveFileName(typed), name);
  }
  EXPECT_EQ(ReplaceQuestion(u"a.MAF"), u"Файл «a.MAF» уже существует.\nЗаменить его?");
}

// A new name replaces only the last part of the stored name, and is one
// name, never a path.
TEST(TextsTest, RenamingKeepsTheStoredFolders) {
  const struct {
    std::u16string_view stored, display, typed, renamed;
  } cases[] = {
      {u"C:\\docs\\x.txt", u"x.txt", u"y.txt", u"C:\\docs\\y.txt"},
      {u"x.txt", u"x.txt", u"новый.txt", u"новый.txt"},
      {u"C:x.txt", u"x.txt", u"y", u"C:y"},
      {u"C:\\docs\\", u"", u"y.txt", u"C:\\docs\\y.txt"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RenamedStoredName(c.stored, c.display, c.typed), c.renamed);
  }
  for (std::u16string_view name : {u"a\\b", u"a/b", u"c:d", u":"}) {
    EXPECT_FALSE(IsPlainFileName(name));
  }
  for (std::u16string_view name : {u"a.txt", u"имя файла", u"a＼b"}) {
    EXPECT_TRUE(IsPlainFileName(name));
  }
  EXPECT_EQ(BadFileNameDetail(u"a/b"), u"Имя «a/b» не подходит.");
}

// One archive alone opens; other files, or several, are added to the open
// archive, refused by a damaged one, or packed anew when none is open.
TEST(DropTest, OneArchiveOpensOtherFilesAreAddedOrPacked) {
  using Paths = std::vector<std::filesystem::path>;
  const struct {
    Paths files;
    bool open, damaged;
    DropUse use;
  } cases[] = {
      {{}, true, false, DropUse::kNone},
      {{"a.MAF"}, false, false, DropUse::kOpen},
      {{"a.maf"}, true, true, DropUse::kOpen},
      {{"a.Maf"}, true, false, DropUse::kOpen},
      {{"a.MAF", "b.MAF"}, true, false, DropUse::kAdd},
      {{"a.txt"}, true, false, DropUse::kAdd},
      {{"a.txt"}, true, true, DropUse::kRefuseDamaged},
      {{"a.txt", "b.MAF"}, false, false, DropUse::kPackNew},
      {{"a.MAF.txt"}, false, false, DropUse::kPackNew},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChooseDropUse(c.files, c.open, c.damaged), c.use)
        << c.files.size() << " files, open " << c.open << ", damaged " << c.damaged;
  }
}

TEST(TextsTest, MessageBoxesAreTitledAfterTheProgramFile) {
  const std::pair<std::u16string, std::u16string> titles[] = {
      {u"PROJECT1.EXE", u"Project1"},
      {u"quorvel.exe", u"quorvel"},
      {u"Quorvel_Main.Tests", u"Quorvel_main"},
      {u"maf", u"maf"}};
  for (const auto& [file, title] : titles) EXPECT_EQ(MessageBoxTitle(file), title);
  const std::pair<std::u16string, std::u16string> stops[] = {
      {u"Cannot open file", u"Cannot open file."},
      {u"Done.", u"Done."},
      {u"Size 12", u"Size 12."},
      {u"Who?", u"Who?."},
      {u"one,", u"one,"},
      {u"", u""}};
  for (const auto& [message, sentence] : stops) EXPECT_EQ(WithFullStop(message), sentence);
}

}  // namespace
}  // namespace app
