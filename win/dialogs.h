// The common item dialogs the windows ask through: an archive to open, a
// folder to extract to (with the choice to keep the stored folders), files
// to add, and the name of an archive to write.
#pragma once

#include <windows.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "main_window.h"

namespace win {

// "Открыть архив", files of "Архив MAF" (*.MAF); nullopt when cancelled.
std::optional<std::filesystem::path> ChooseArchiveToOpen(HWND owner);

// "Извлечь файлы в папку", a folder, with "Сохранять пути папок".
std::optional<ExtractTarget> ChooseExtractTarget(HWND owner);

// Files to add to the packer's list, any number; empty when cancelled.
std::vector<std::filesystem::path> ChooseFilesToAdd(HWND owner);

// The name of an archive to write, as typed; nullopt when cancelled.
std::optional<std::filesystem::path> ChooseArchiveToSave(HWND owner);

}  // namespace win
