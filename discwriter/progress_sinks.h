// The progress listeners of both disc interfaces. Each one moves a progress
// window while the interface writes; the interface calls them on this thread
// from inside its long calls, so they pump messages to keep windows alive.
#pragma once

#include <memory>

#include "discwriter/com_ref.h"
#include "discwriter/disc_interfaces.h"

class CProgressDlg;

// The data writer's event sink (DDiscFormat2DataEvents, method Update).
class CMyDataWriter2Event : public DDiscFormat2DataEvents {
 public:
  // The sink starts with one reference, which the creator releases.
  explicit CMyDataWriter2Event(CProgressDlg* progress) : progress_(progress) {}

  // Connects to / disconnects from the writer's DDiscFormat2DataEvents source.
  HRESULT Connect(IUnknown* source);
  HRESULT Disconnect();

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  // IDispatch: only Invoke of Update is answered.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO*, UINT* argError) override;
  // DDiscFormat2DataEvents
  HRESULT STDMETHODCALLTYPE Update(IDispatch* object, IDispatch* progress) override;

 private:
  virtual ~CMyDataWriter2Event() = default;

  LONG refs_ = 1;
  CProgressDlg* progress_;
  ComRef<IConnectionPoint> point_;
  DWORD cookie_ = 0;
};

// The older interface's progress sink: makes its own progress window on the
// first notice, and destroys it with the last reference.
class DXSDiscMasterProgressEvents : public IDiscMasterProgressEvents {
 public:
  DXSDiscMasterProgressEvents();

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE QueryCancel(boolean* cancel) override;
  HRESULT STDMETHODCALLTYPE NotifyPnPActivity() override;
  HRESULT STDMETHODCALLTYPE NotifyAddProgress(long completed, long total) override;
  HRESULT STDMETHODCALLTYPE NotifyBlockProgress(long completed, long total) override;
  HRESULT STDMETHODCALLTYPE NotifyTrackProgress(long current, long total) override;
  HRESULT STDMETHODCALLTYPE NotifyPreparingBurn(long seconds) override;
  HRESULT STDMETHODCALLTYPE NotifyClosingDisc(long seconds) override;
  HRESULT STDMETHODCALLTYPE NotifyBurnComplete(HRESULT status) override;
  HRESULT STDMETHODCALLTYPE NotifyEraseComplete(HRESULT status) override;

 private:
  virtual ~DXSDiscMasterProgressEvents();
  HRESULT Show(long done, long total, bool evenIfDestroyed);

  LONG refs_ = 1;
  std::unique_ptr<CProgressDlg> progress_;
};
