// Dragging members out of the main window to Explorer: the members are
// extracted first (a job, with the window's progress), then handed to the
// shell as files (CF_HDROP), which the drop target copies.
#pragma once

#include <objidl.h>
#include <windows.h>

#include <filesystem>
#include <vector>

namespace win {

// A data object that carries `files` as CF_HDROP; null when the shell
// cannot make one. The caller releases it.
IDataObject* FilesDataObject(const std::vector<std::filesystem::path>& files);

// The files a data object carries as CF_HDROP, in order.
std::vector<std::filesystem::path> DroppedFiles(IDataObject* data);

// Runs the system's drag loop for `data`, offering a copy only: a move
// would let the target delete the copies while the drag still needs them.
// Returns the effect the target chose (DROPEFFECT_NONE when none took it).
DWORD DragFiles(IDataObject* data);

}  // namespace win
