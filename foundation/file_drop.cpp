// Dragging files out of the program: the CF_HDROP block, a data object that
// serves it and the drop source that runs the drag.
#include <ole2.h>
#include <shlobj.h>

#include <cstring>

#include "foundation/processes.h"
#include "framework/clipboard.h"

namespace {

// Gives the receiver a block of its own, so that it can free it while the original goes on serving
// later requests.
HGLOBAL CopyGlobal(HGLOBAL source) {
  SIZE_T size = GlobalSize(source);
  HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!copy) return nullptr;
  void* from = GlobalLock(source);
  void* to = GlobalLock(copy);
  memcpy(to, from, size);
  GlobalUnlock(copy);
  GlobalUnlock(source);
  return copy;
}

// IUnknown for an object that implements one interface.
template <typename Interface>
class SingleInterfaceObject : public Interface {
 public:
  // Release deletes through this class, so the destructor must be virtual for the derived one to
  // run and free what it holds.
  virtual ~SingleInterfaceObject() = default;
  STDMETHODIMP QueryInterface(REFIID iid, void** out) noexcept override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == __uuidof(Interface)) {
      *out = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() noexcept override { return InterlockedIncrement(&refs_); }
  STDMETHODIMP_(ULONG) Release() noexcept override {
    // The count is kept in a local because the object, refs_ included, is gone after the delete.
    LONG n = InterlockedDecrement(&refs_);
    if (n == 0) delete this;
    return ULONG(n);
  }

 private:
  // Starts at 1: the creator holds the first reference and has to Release it.
  LONG refs_ = 1;
};

class FileDropDataObject final : public SingleInterfaceObject<IDataObject> {
 public:
  // Takes over the block, which is freed with the object; the caller must not free it afterwards.
  explicit FileDropDataObject(HGLOBAL block) : block_(block) {}
  ~FileDropDataObject() { GlobalFree(block_); }

  STDMETHODIMP GetData(FORMATETC* format, STGMEDIUM* medium) noexcept override {
    if (!format || !medium) return E_INVALIDARG;
    HRESULT hr = QueryGetData(format);
    if (FAILED(hr)) return hr;
    HGLOBAL copy = CopyGlobal(block_);
    if (!copy) return E_OUTOFMEMORY;
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = copy;
    // Null here tells the receiver that the memory is its own to free, as ReleaseStgMedium does.
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) noexcept override { return E_NOTIMPL; }
  STDMETHODIMP QueryGetData(FORMATETC* format) noexcept override {
    if (!format) return E_INVALIDARG;
    if (format->cfFormat != CF_HDROP) return DV_E_FORMATETC;
    // tymed is a set of bits, so a caller that accepts HGLOBAL or a stream is served as well.
    if (!(format->tymed & TYMED_HGLOBAL)) return DV_E_TYMED;
    return S_OK;
  }
  STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) noexcept override {
    if (out) out->ptd = nullptr;
    return DATA_S_SAMEFORMATETC;
  }
  STDMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) noexcept override { return E_NOTIMPL; }
  STDMETHODIMP EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) noexcept override {
    if (direction != DATADIR_GET) return E_NOTIMPL;
    // An lindex of -1 stands for the whole content rather than one page of it.
    FORMATETC format = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    return SHCreateStdEnumFmtEtc(1, &format, out);
  }
  STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) noexcept override { return OLE_E_ADVISENOTSUPPORTED; }
  STDMETHODIMP DUnadvise(DWORD) noexcept override { return OLE_E_ADVISENOTSUPPORTED; }
  STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) noexcept override { return OLE_E_ADVISENOTSUPPORTED; }

 private:
  HGLOBAL block_;
};

class FileDropSource final : public SingleInterfaceObject<IDropSource> {
 public:
  STDMETHODIMP QueryContinueDrag(BOOL escape, DWORD keys) noexcept override {
    if (escape) return DRAGDROP_S_CANCEL;
    // The drag goes on while the left or right button is held, so either can start it, and letting
    // go of the last one drops. Escape is checked first and wins if both happen at once.
    if (!(keys & (MK_LBUTTON | MK_RBUTTON))) return DRAGDROP_S_DROP;
    return S_OK;
  }
  STDMETHODIMP GiveFeedback(DWORD) noexcept override { return DRAGDROP_S_USEDEFAULTCURSORS; }
};

}  // namespace

IDataObject* CreateFileDropDataObject(const std::vector<std::wstring>& paths) {
  POINT cursor = {};
  GetCursorPos(&cursor);
  HGLOBAL block = BuildFileDropBlock(paths, cursor);
  if (!block) return nullptr;
  auto* data = new (std::nothrow) FileDropDataObject(block);
  // No object took the block over, so it is still this function's to free.
  if (!data) GlobalFree(block);
  return data;
}

// Returns when the drag has ended. The calling thread must have OLE initialised for DoDragDrop to
// work.
void DoDragDropFiles(const std::vector<std::wstring>& paths) {
  IDataObject* data = CreateFileDropDataObject(paths);
  if (!data) return;
  IDropSource* source = new (std::nothrow) FileDropSource;
  if (source) {
    DWORD effect = 0;
    // Copy is the one effect offered, so no target is invited to move the files and the resulting
    // effect needs no follow-up here.
    DoDragDrop(data, source, DROPEFFECT_COPY, &effect);
    source->Release();
  }
  // Gives up this function's reference. A target that still holds one keeps the object and its
  // block alive.
  data->Release();
}
