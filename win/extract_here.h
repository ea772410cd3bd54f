// Explorer's "Извлечь сюда" on .MAF files: quorvel.exe --extract-here
// ARCHIVE... extracts each archive beside itself with a progress window
// alone, no main window.
#pragma once

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace win {

inline constexpr wchar_t kExtractHereOption[] = L"--extract-here";

// The archives that `arguments` (the program's command line split as
// CommandLineToArgvW splits it, the program first) ask to be extracted
// with kExtractHereOption; nullopt when the first argument is not that
// option.
std::optional<std::vector<std::filesystem::path>> ExtractHereArchives(
    const std::vector<std::wstring>& arguments);

// Extracts each of `archives` into the folder it is in, one after another,
// as the main window extracts (nothing overwritten, only complete files
// named); of a damaged archive what can be taken out, after a box that
// says what is damaged. A progress window names the member in hand and can
// stop the work; a failure is shown in a box and ends the work. Returns
// the exit status: 0 when everything was done, 1 when something failed,
// was damaged or was stopped, 2 when no archive was given.
int RunExtractHere(HINSTANCE instance, const std::vector<std::filesystem::path>& archives);

// For tests: called with the progress window once the first archive's
// extraction has started.
inline void (*extract_here_started_for_testing)(HWND progress) = nullptr;

}  // namespace win
