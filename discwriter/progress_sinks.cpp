/*
 * Two COM listeners turn the disc interfaces' progress reports into positions of a progress bar
 * and pump messages on each report they handle. The data writer's sink has to be connected first:
 * Connect finds the event source and keeps the cookie, reports then arrive through Invoke, which
 * checks them and passes them to Update, and Disconnect ends the link with that cookie. The older
 * interface's sink shows its progress notices through Show, which makes the window when needed.
 * Both count their references and delete themselves at zero.
 */
#include "discwriter/progress_sinks.h"

#include "foundation/processes.h"
#include "foundation/ui/progress_dlg.h"
#include "framework/callback_guard.h"

// ---- CMyDataWriter2Event ----------------------------------------------------

HRESULT CMyDataWriter2Event::Connect(IUnknown* source) {
  ComRef<IConnectionPointContainer> container;
  HRESULT hr = source->QueryInterface(IID_IConnectionPointContainer, container.OutVoid());
  if (FAILED(hr)) return hr;
  hr = container->FindConnectionPoint(IID_DDiscFormat2DataEvents, point_.Out());
  if (FAILED(hr)) return hr;
  // The cookie identifies this one connection, and Unadvise needs it later to end it.
  hr = point_->Advise(static_cast<IDispatch*>(this), &cookie_);
  // Dropping the point makes a later Disconnect do nothing, rather than call Unadvise with a
  // cookie that was never given out.
  if (FAILED(hr)) point_.Reset();
  return hr;
}

HRESULT CMyDataWriter2Event::Disconnect() {
  // Without a connection, or on a second call, there is nothing to undo and the call counts as a
  // success.
  if (!point_) return S_OK;
  HRESULT hr = point_->Unadvise(cookie_);
  point_.Reset();
  return hr;
}

HRESULT CMyDataWriter2Event::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
      IsEqualIID(riid, IID_DDiscFormat2DataEvents)) {
    *object = static_cast<DDiscFormat2DataEvents*>(this);
    // The pointer handed out carries its own reference, which the caller must release.
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG CMyDataWriter2Event::AddRef() { return ULONG(InterlockedIncrement(&refs_)); }

ULONG CMyDataWriter2Event::Release() {
  // The new count is kept in a local because refs_ is gone once the object has deleted itself.
  LONG n = InterlockedDecrement(&refs_);
  if (n == 0) delete this;
  return ULONG(n);
}

HRESULT CMyDataWriter2Event::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT CMyDataWriter2Event::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info) *info = nullptr;
  return E_NOTIMPL;
}

HRESULT CMyDataWriter2Event::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }

// Event sources call a dispatch interface by number, so the argument count and types are checked
// here before the pointers are taken out.
HRESULT CMyDataWriter2Event::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                    UINT* argError) {
  if (id != DISPID_DDISCFORMAT2DATAEVENTS_UPDATE) return DISP_E_MEMBERNOTFOUND;
  if (!params || params->cArgs != 2 || !params->rgvarg) return DISP_E_BADPARAMCOUNT;
  // Arguments come last first: rgvarg[1] is the writer, rgvarg[0] the progress.
  for (UINT i = 0; i < 2; ++i) {
    if (V_VT(&params->rgvarg[i]) != VT_DISPATCH) {
      // The index reported is the position in rgvarg, so a writer argument of the wrong type is
      // reported as 1.
      if (argError) *argError = i;
      return DISP_E_TYPEMISMATCH;
    }
  }
  return Update(V_DISPATCH(&params->rgvarg[1]), V_DISPATCH(&params->rgvarg[0]));
}

HRESULT CMyDataWriter2Event::Update(IDispatch* object, IDispatch* progress) {
  return GuardCallback("disc write progress", E_UNEXPECTED, [&]() -> HRESULT {
    ComRef<IDiscFormat2DataEventArgs> args;
    if (progress && SUCCEEDED(progress->QueryInterface(IID_IDiscFormat2DataEventArgs, args.OutVoid()))) {
      LONG elapsed = 0, remaining = 0, total = 0, start = 0, sectors = 0, lastRead = 0, lastWritten = 0;
      LONG bufferTotal = 0, bufferUsed = 0, bufferFree = 0;
      IMAPI_FORMAT2_DATA_WRITE_ACTION action = IMAPI_FORMAT2_DATA_WRITE_ACTION_VALIDATING_MEDIA;
      // Every value is read in turn; the first failing read ends the reading.
      bool read = SUCCEEDED(args->get_ElapsedTime(&elapsed)) && SUCCEEDED(args->get_RemainingTime(&remaining)) &&
                  SUCCEEDED(args->get_TotalTime(&total)) && SUCCEEDED(args->get_CurrentAction(&action)) &&
                  SUCCEEDED(args->get_StartLba(&start)) && SUCCEEDED(args->get_SectorCount(&sectors)) &&
                  SUCCEEDED(args->get_LastReadLba(&lastRead)) && SUCCEEDED(args->get_LastWrittenLba(&lastWritten)) &&
                  SUCCEEDED(args->get_TotalSystemBuffer(&bufferTotal)) &&
                  SUCCEEDED(args->get_UsedSystemBuffer(&bufferUsed)) &&
                  SUCCEEDED(args->get_FreeSystemBuffer(&bufferFree));
      // The bar moves only during the writing phase. With a start of 1000, a last written sector
      // of 1500 and 2000 sectors it stands at 500 of 2000.
      if (read && action == IMAPI_FORMAT2_DATA_WRITE_ACTION_WRITING_DATA && progress_) {
        progress_->SetRangeAndPos(int(lastWritten - start), int(sectors));
      }
    }
    // Messages are pumped even when nothing could be read or shown, since windows would otherwise
    // stand still during the long write call.
    PumpMessages();
    return S_OK;
  });
}

// ---- DXSDiscMasterProgressEvents --------------------------------------------

DXSDiscMasterProgressEvents::DXSDiscMasterProgressEvents() = default;
// Defined here because the unique_ptr member can destroy CProgressDlg only where that class is
// complete; the header merely declares it.
DXSDiscMasterProgressEvents::~DXSDiscMasterProgressEvents() = default;

HRESULT DXSDiscMasterProgressEvents::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDiscMasterProgressEvents)) {
    *object = static_cast<IDiscMasterProgressEvents*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG DXSDiscMasterProgressEvents::AddRef() { return ULONG(InterlockedIncrement(&refs_)); }

ULONG DXSDiscMasterProgressEvents::Release() {
  LONG n = InterlockedDecrement(&refs_);
  if (n == 0) delete this;  // the progress window goes with it
  return ULONG(n);
}

HRESULT DXSDiscMasterProgressEvents::Show(long done, long total, bool evenIfDestroyed) {
  return GuardCallback("disc write progress", E_UNEXPECTED, [&]() -> HRESULT {
    // A window object whose window was destroyed is replaced only when evenIfDestroyed is set,
    // which track progress alone asks for.
    if (!progress_ || (evenIfDestroyed && !IsWindow(progress_->hwnd()))) progress_ = std::make_unique<CProgressDlg>();
    progress_->SetRangeAndPos(int(done), int(total));
    PumpMessages();
    return S_OK;
  });
}

// The cancel flag is left untouched, as this sink offers no way to cancel.
HRESULT DXSDiscMasterProgressEvents::QueryCancel(boolean*) { return E_NOTIMPL; }
HRESULT DXSDiscMasterProgressEvents::NotifyPnPActivity() { return E_NOTIMPL; }
HRESULT DXSDiscMasterProgressEvents::NotifyAddProgress(long completed, long total) { return Show(completed, total, false); }
HRESULT DXSDiscMasterProgressEvents::NotifyBlockProgress(long completed, long total) { return Show(completed, total, false); }
HRESULT DXSDiscMasterProgressEvents::NotifyTrackProgress(long current, long total) { return Show(current, total, true); }
HRESULT DXSDiscMasterProgressEvents::NotifyPreparingBurn(long) { return E_NOTIMPL; }
HRESULT DXSDiscMasterProgressEvents::NotifyClosingDisc(long) { return E_NOTIMPL; }
HRESULT DXSDiscMasterProgressEvents::NotifyBurnComplete(HRESULT) { return E_NOTIMPL; }
HRESULT DXSDiscMasterProgressEvents::NotifyEraseComplete(HRESULT) { return E_NOTIMPL; }
