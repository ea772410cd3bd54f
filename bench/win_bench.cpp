// Times the Windows main window on a million members: from the start of
// opening the archive (its directory read) until the list has painted its
// first rows, then sorting by name, and the process's peak memory. Makes
// the archive itself, in the system's temporary folder.
//
//   win_bench [MEMBERS]      (default 1000000; under Wine with a display)
#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>
#include <objbase.h>
#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/open_archive.h"
#include "maf_bytes.h"
#include "main_window.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Delivers the messages waiting, painting included.
void Pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// An archive of `count` empty members named like the files of a folder
// of photos, written record by record.
void MakeArchive(const std::filesystem::path& path, std::uint32_t count) {
  std::ofstream out(path, std::ios::binary);
  out << maf::test::Le32(count);
  const std::uint32_t end = 4 + count * 280;
  for (std::uint32_t i = 0; i < count; ++i) {
    out << maf::test::Record("C:\\Photos\\2026\\IMG_" + std::to_string(100000 + i) + ".jpg", 0,
                             end);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const auto count = static_cast<std::uint32_t>(argc > 1 ? std::atol(argv[1]) : 1000000);
  const std::filesystem::path archive = std::filesystem::temp_directory_path() / "win_bench.MAF";
  MakeArchive(archive, count);
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  HINSTANCE instance = GetModuleHandleW(nullptr);
  if (!win::RegisterWindowClasses(instance)) return 1;
  win::TForm1 form(instance);
  if (!form.Create()) return 1;
  ShowWindow(form.hwnd(), SW_SHOWNORMAL);
  Pump();

  // The window's opening: the directory read and the list shown.
  Clock::time_point start = Clock::now();
  form.OpenArchive(archive);
  UpdateWindow(form.list());
  Pump();
  const double shown = Since(start);
  const int rows = ListView_GetItemCount(form.list());
  PROCESS_MEMORY_COUNTERS memory{};
  memory.cb = sizeof memory;
  GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
  const double opened_peak = static_cast<double>(memory.PeakWorkingSetSize) / (1024.0 * 1024.0);
  // The directory read alone, as the window reads it, for what showing
  // the list adds to it.
  start = Clock::now();
  {
    app::OpenArchive alone;
    alone.Open(archive, maf::CodePage::Default());
  }
  const double read = Since(start);

  const Clock::time_point sorting = Clock::now();
  form.SortBy(0);
  UpdateWindow(form.list());
  Pump();
  const double sorted = Since(sorting);

  GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
  std::printf(
      "members\t%u\nrows\t%d\ndirectory read\t%.3f s\nopened and shown\t%.3f s\n"
      "peak working set once shown\t%.1f MiB\nsorted by name\t%.3f s\n"
      "peak working set after sorting\t%.1f MiB\n",
      count, rows, read, shown, opened_peak, sorted,
      static_cast<double>(memory.PeakWorkingSetSize) / (1024.0 * 1024.0));
  std::filesystem::remove(archive);
  return rows == static_cast<int>(count) ? 0 : 1;
}
