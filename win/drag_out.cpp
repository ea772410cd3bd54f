/*
 * Builds a CF_HDROP data object for a list of paths, reads file lists back out of any data object,
 * and runs the OLE drag loop. ComObject gives one-interface objects their reference counting and
 * QueryInterface. DropSource ends the drag on button release or Escape. FilesData owns one
 * DROPFILES block in global memory and hands a fresh copy to each GetData call. FilesDataObject
 * builds that block, and DragFiles pairs the data object with a DropSource in DoDragDrop.
 */
#include "drag_out.h"

#include <ole2.h>
#include <shellapi.h>
#include <shlobj.h>

#include <atomic>
#include <cstring>
#include <string>

namespace win {
namespace {

// A COM object of one interface, counted, deleted with its last reference.
template <typename Interface>
class ComObject : public Interface {
 public:
  // Virtual so that Release's delete reaches the derived destructor, e.g. FilesData freeing its
  // block.
  virtual ~ComObject() = default;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    // Only IUnknown and the one interface are answered; both map to the same pointer, as there is
    // single inheritance.
    if (id == IID_IUnknown || id == __uuidof(Interface)) {
      *object = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // Atomic, so AddRef and Release may be called from different threads.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 private:
  // Starts at 1: the creator holds the first reference and must Release it, as DragFiles does with
  // its DropSource.
  std::atomic<ULONG> references_{1};
};

// Follows the mouse: the drop happens when the button is let go, and
// Escape cancels.
class DropSource : public ComObject<IDropSource> {
 public:
  HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override {
    if (escape) return DRAGDROP_S_CANCEL;
    // Once neither button is down the drop happens, so a right-button drag drops too.
    if ((keys & (MK_LBUTTON | MK_RBUTTON)) == 0) return DRAGDROP_S_DROP;
    return S_OK;
  }
  // Lets OLE draw the standard drag cursors.
  HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
};

// Carries one HGLOBAL as CF_HDROP, handing out copies of it. The shell's
// own data object (SHCreateDataObject) is not on every system (Wine).
class FilesData : public ComObject<IDataObject> {
 public:
  explicit FilesData(HGLOBAL drop) : drop_(drop) {}
  // The original block is freed only with the last reference; the copies handed out belong to
  // their receivers.
  ~FilesData() override { GlobalFree(drop_); }

  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
    const HRESULT can = QueryGetData(format);
    if (can != S_OK) return can;
    // Each caller gets its own copy; with pUnkForRelease null, the receiver frees it through
    // ReleaseStgMedium.
    const SIZE_T size = GlobalSize(drop_);
    HGLOBAL copy = GlobalAlloc(GHND, size);
    if (copy == nullptr) return E_OUTOFMEMORY;
    std::memcpy(GlobalLock(copy), GlobalLock(drop_), size);
    GlobalUnlock(drop_);
    GlobalUnlock(copy);
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = copy;
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
    // Checks run format, then medium, then aspect, so a caller learns the first mismatch.
    if (format->cfFormat != CF_HDROP) return DV_E_FORMATETC;
    if ((format->tymed & TYMED_HGLOBAL) == 0) return DV_E_TYMED;
    if (format->dwAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    out->ptd = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) override {
    if (direction != DATADIR_GET) return E_NOTIMPL;
    // The one format offered, the same one QueryGetData accepts; lindex -1 means all of the data.
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    return SHCreateStdEnumFmtEtc(1, &format, formats);
  }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }

 private:
  HGLOBAL drop_;
};

}  // namespace

IDataObject* FilesDataObject(const std::vector<std::filesystem::path>& files) {
  std::wstring list;
  // Each path ends in a NUL and one more closes the list: a.txt and b.txt give a.txt\0b.txt\0\0.
  for (const std::filesystem::path& file : files) list += file.wstring() + L'\0';
  list += L'\0';
  // GHND zeroes the block, so the DROPFILES fields not set below start at 0; the size is the
  // header plus the list in wide characters.
  HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + list.size() * sizeof(wchar_t));
  if (memory == nullptr) return nullptr;
  auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
  // pFiles is the list's offset from the block's start, just after the header; fWide marks the
  // names as UTF-16.
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), list.data(),
              list.size() * sizeof(wchar_t));
  GlobalUnlock(memory);

  // FilesData now owns `memory`, freeing it when its last reference goes.
  return new FilesData(memory);
}

std::vector<std::filesystem::path> DroppedFiles(IDataObject* data) {
  std::vector<std::filesystem::path> files;
  FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  if (FAILED(data->GetData(&format, &medium))) return files;
  auto drop = static_cast<HDROP>(GlobalLock(medium.hGlobal));
  if (drop != nullptr) {
    // The index 0xFFFFFFFF makes DragQueryFileW return the number of files.
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
      // With no buffer the call returns the name's length without its NUL, so one more is
      // allocated; the second call returns the characters copied, and resize trims the string to
      // the name.
      std::wstring name(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
      name.resize(DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size())));
      files.emplace_back(name);
    }
    GlobalUnlock(medium.hGlobal);
  }
  // Frees the medium the way GetData set it up: through pUnkForRelease, or by freeing the HGLOBAL.
  ReleaseStgMedium(&medium);
  return files;
}

DWORD DragFiles(IDataObject* data) {
  auto* source = new DropSource;
  DWORD effect = DROPEFFECT_NONE;
  // Blocks until the drop or cancel; effect stays DROPEFFECT_NONE unless a target took the data.
  DoDragDrop(data, source, DROPEFFECT_COPY, &effect);
  // Drops the reference held since the source was made.
  source->Release();
  return effect;
}

}  // namespace win
