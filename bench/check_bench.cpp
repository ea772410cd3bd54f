// Times the archive checks on directories of a million members held in
// memory: the overlap finder behind the archive-bomb refusal (for members
// as the writer lays them out, all on the same data, and at random
// offsets), the whole check behind `maf verify`, and the listing behind
// `maf list`.
//
//   check_bench [MEMBERS]   (default: 1000000)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "maf/check.h"
#include "maf/reader.h"

namespace {

// Best of five runs, in milliseconds of wall time and of processor time;
// the second is less disturbed by other work on a shared machine.
struct Time {
  double wall = 1e300;
  double cpu = 1e300;
};

Time Milliseconds(const std::function<void()>& work) {
  Time best;
  for (int run = 0; run < 5; ++run) {
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t cpu_start = std::clock();
    work();
    const std::chrono::duration<double, std::milli> wall = std::chrono::steady_clock::now() - start;
    best.wall = std::min(best.wall, wall.count());
    best.cpu =
        std::min(best.cpu, 1000.0 * static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC);
  }
  return best;
}

void Report(const char* what, const char* label, Time time, const std::string& note) {
  std::printf("  %-14s %-22s %8.1f ms wall %8.1f ms processor  %s\n", what, label, time.wall,
              time.cpu, note.c_str());
}

std::string Archive(const std::vector<maf::TFileNfo>& entries, std::size_t data_size) {
  std::string bytes(maf::DataStart(entries.size()) + data_size, '\0');
  auto* out = reinterpret_cast<unsigned char*>(bytes.data());
  maf::EncodeInt32(static_cast<std::int32_t>(entries.size()), out);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    maf::EncodeRecord(entries[i], out + maf::kCountSize + maf::kRecordSize * i);
  }
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t n = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
  const auto data_start = static_cast<std::int32_t>(maf::DataStart(n));
  const std::string name = "C:\\Documents\\Project\\file.txt";

  std::vector<maf::TFileNfo> written(n), same(n), random(n);
  std::mt19937 engine(42);
  for (std::size_t i = 0; i < n; ++i) {
    const auto index = static_cast<std::int32_t>(i);
    written[i] = {name, 8, data_start + 8 * index};
    same[i] = {name, 1000, data_start};
    random[i] = {name, static_cast<std::int32_t>(engine() % 64),
                 data_start + static_cast<std::int32_t>(engine() % (8 * n))};
  }

  std::printf("%zu members\n", n);
  std::size_t found = 0;
  const auto finder = [&](const char* label, const std::vector<maf::TFileNfo>& entries) {
    const Time time = Milliseconds([&] { found = maf::FindOverlaps(entries).size(); });
    Report("FindOverlaps", label, time, std::to_string(found) + " overlapping");
  };
  finder("as written:", written);
  finder("all on the same data:", same);
  finder("at random offsets:", random);

  const auto check = [&](const char* label, const std::string& bytes) {
    std::size_t faults = 0;
    const Time time = Milliseconds([&] {
      maf::MemorySource source(bytes);
      faults = maf::CheckArchive(source, "bench.MAF").faults.size();
    });
    Report("CheckArchive", label, time, std::to_string(faults) + " faults");
  };
  const std::string sound = Archive(written, 8 * n);
  const std::string bomb = Archive(same, 1000);
  check("as written:", sound);
  check("all on the same data:", bomb);

  const auto list = [&](const char* label, const std::string& bytes) {
    std::size_t visited = 0;
    const Time time = Milliseconds([&] {
      maf::MemorySource source(bytes);
      visited = 0;
      maf::ListArchive(source, "bench.MAF", [&](const maf::TFileNfo&) { ++visited; });
    });
    Report("ListArchive", label, time, std::to_string(visited) + " records");
    const Time plain = Milliseconds([&] {
      maf::MemorySource source(bytes);
      maf::ForEachRecord(source, "bench.MAF", [&](const maf::TFileNfo&) { ++visited; });
    });
    Report("ForEachRecord", label, plain, "");
  };
  list("as written:", sound);
  list("all on the same data:", bomb);
  return 0;
}
