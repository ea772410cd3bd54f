/*
 * Wraps the shell's common item dialogs behind plain functions that return file-system paths. Each
 * function creates its dialog in process and sets its options, filter and title. It then shows the
 * dialog modally over `owner` and turns the chosen IShellItem into a path through PathOf. Com
 * releases each interface it holds on scope exit, so the early returns still release what was
 * obtained. Failure and cancellation both give nullopt or an empty list, with no way to tell them
 * apart.
 */
#include "dialogs.h"

#include <shobjidl.h>

#include <string>

#include "app/texts.h"
#include "win_text.h"

namespace win {
namespace {

// A COM interface pointer released when it goes.
template <typename T>
class Com {
 public:
  Com() = default;
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  ~Com() {
    if (p_ != nullptr) p_->Release();
  }
  // Gives the held pointer's address for an out-parameter; whatever it held is not released first,
  // so it is used only while empty.
  T** out() { return &p_; }
  T* operator->() const { return p_; }
  T* get() const { return p_; }

 private:
  T* p_ = nullptr;
};

std::optional<std::filesystem::path> PathOf(IShellItem* item) {
  PWSTR text = nullptr;
  // SIGDN_FILESYSPATH fails for items without a file-system path, e.g. virtual folders, giving
  // nullopt.
  if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &text))) return std::nullopt;
  std::filesystem::path path(text);
  // The shell allocates the string with the COM task allocator; it is copied into `path` before
  // being freed.
  CoTaskMemFree(text);
  return path;
}

const std::wstring& ArchiveFilterName() {
  // Converted once and kept static, so the c_str pointers placed in the filter specs stay valid
  // while each dialog is shown.
  static const std::wstring name = W(app::kArchiveFilterName);
  return name;
}

}  // namespace

std::optional<std::filesystem::path> ChooseArchiveToOpen(HWND owner) {
  Com<IFileOpenDialog> dialog;
  if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                              IID_PPV_ARGS(dialog.out())))) {
    return std::nullopt;
  }
  // The spec holds raw pointers only; the static name and the literal keep them valid until Show
  // returns.
  const COMDLG_FILTERSPEC filter[] = {{ArchiveFilterName().c_str(), L"*.MAF"}};
  dialog->SetFileTypes(1, filter);
  dialog->SetTitle(W(app::kOpenArchiveText).c_str());
  // Show returns a failure code when the user cancels, so anything but S_OK counts as no choice.
  if (dialog->Show(owner) != S_OK) return std::nullopt;
  Com<IShellItem> item;
  if (FAILED(dialog->GetResult(item.out()))) return std::nullopt;
  return PathOf(item.get());
}

std::optional<ExtractTarget> ChooseExtractTarget(HWND owner) {
  // Control id of the check box, used both to add it and to read its state after Show.
  constexpr DWORD kKeepFolders = 1;
  Com<IFileOpenDialog> dialog;
  if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                              IID_PPV_ARGS(dialog.out())))) {
    return std::nullopt;
  }
  FILEOPENDIALOGOPTIONS options = 0;
  // The current options are read and extended so that the dialog's defaults are kept.
  dialog->GetOptions(&options);
  dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM);
  dialog->SetTitle(W(app::kExtractToFolderText).c_str());
  Com<IFileDialogCustomize> customize;
  // Without customization the dialog is shown without the check box, and keep stays FALSE.
  if (SUCCEEDED(dialog->QueryInterface(IID_PPV_ARGS(customize.out())))) {
    customize->AddCheckButton(kKeepFolders, W(app::kKeepFoldersText).c_str(), FALSE);
  }
  if (dialog->Show(owner) != S_OK) return std::nullopt;
  Com<IShellItem> item;
  if (FAILED(dialog->GetResult(item.out()))) return std::nullopt;
  std::optional<std::filesystem::path> folder = PathOf(item.get());
  if (!folder) return std::nullopt;
  BOOL keep = FALSE;
  if (customize.get() != nullptr) customize->GetCheckButtonState(kKeepFolders, &keep);
  return ExtractTarget{*folder, keep != FALSE};
}

std::vector<std::filesystem::path> ChooseFilesToAdd(HWND owner) {
  std::vector<std::filesystem::path> files;
  Com<IFileOpenDialog> dialog;
  if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                              IID_PPV_ARGS(dialog.out())))) {
    return files;
  }
  FILEOPENDIALOGOPTIONS options = 0;
  dialog->GetOptions(&options);
  // Multiple selection needs GetResults instead of GetResult; FOS_FORCEFILESYSTEM limits the
  // choice to items with file-system paths.
  dialog->SetOptions(options | FOS_ALLOWMULTISELECT | FOS_FILEMUSTEXIST | FOS_FORCEFILESYSTEM);
  const COMDLG_FILTERSPEC filter[] = {{L"All Files", L"*.*"}};
  dialog->SetFileTypes(1, filter);
  if (dialog->Show(owner) != S_OK) return files;
  Com<IShellItemArray> items;
  if (FAILED(dialog->GetResults(items.out()))) return files;
  DWORD count = 0;
  // If GetCount fails, count stays 0 and the list comes back empty.
  items->GetCount(&count);
  for (DWORD i = 0; i < count; ++i) {
    Com<IShellItem> item;
    // Items that cannot be fetched or have no file-system path are skipped, so the list can be
    // shorter than the selection.
    if (FAILED(items->GetItemAt(i, item.out()))) continue;
    if (std::optional<std::filesystem::path> path = PathOf(item.get())) files.push_back(*path);
  }
  return files;
}

std::optional<std::filesystem::path> ChooseArchiveToSave(HWND owner) {
  Com<IFileSaveDialog> dialog;
  if (FAILED(CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER,
                              IID_PPV_ARGS(dialog.out())))) {
    return std::nullopt;
  }
  FILEOPENDIALOGOPTIONS options = 0;
  dialog->GetOptions(&options);
  // The question before replacing is asked about the name that will be
  // written (with ".MAF"), not by the dialog about the name typed.
  dialog->SetOptions((options & ~FOS_OVERWRITEPROMPT) | FOS_FORCEFILESYSTEM);
  const COMDLG_FILTERSPEC filter[] = {{ArchiveFilterName().c_str(), L"*.MAF"}};
  dialog->SetFileTypes(1, filter);
  // No default extension is set, so the path comes back exactly as typed.
  if (dialog->Show(owner) != S_OK) return std::nullopt;
  Com<IShellItem> item;
  if (FAILED(dialog->GetResult(item.out()))) return std::nullopt;
  return PathOf(item.get());
}

}  // namespace win
