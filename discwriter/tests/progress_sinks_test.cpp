// The progress listeners of both disc interfaces, called as the interfaces
// call them.
#include <gtest/gtest.h>

#include "discwriter/progress_sinks.h"
#include "foundation/ui/progress_dlg.h"

namespace {

// Follows one listener through a burn's notices, using the process-wide count of open progress
// windows to tell when its window appears and goes.
TEST(OlderInterfaceProgress, MakesItsWindowOnTheFirstNoticeAndDestroysItWithTheLastReference) {
  auto* sink = new DXSDiscMasterProgressEvents();
  ComRef<IDiscMasterProgressEvents> events;
  ASSERT_EQ(sink->QueryInterface(IID_IDiscMasterProgressEvents, events.OutVoid()), S_OK);
  // The interface pointer now holds its own reference. Giving up the creator's leaves that one as
  // the last, so the Reset below destroys the sink.
  sink->Release();
  ComRef<IUnknown> dispatch;
  EXPECT_EQ(events->QueryInterface(IID_IDispatch, dispatch.OutVoid()), E_NOINTERFACE);

  int before = CProgressDlg::OpenCount();
  boolean cancel = 0;
  // Asking about cancelling comes before any notice and must not open the window.
  EXPECT_EQ(events->QueryCancel(&cancel), E_NOTIMPL);
  EXPECT_EQ(CProgressDlg::OpenCount(), before);
  EXPECT_EQ(events->NotifyAddProgress(1, 4), S_OK);
  EXPECT_EQ(CProgressDlg::OpenCount(), before + 1);
  EXPECT_EQ(events->NotifyBlockProgress(2, 4), S_OK);
  EXPECT_EQ(events->NotifyTrackProgress(1, 1), S_OK);
  EXPECT_EQ(CProgressDlg::OpenCount(), before + 1);
  EXPECT_EQ(events->NotifyBurnComplete(S_OK), E_NOTIMPL);
  events.Reset();
  EXPECT_EQ(CProgressDlg::OpenCount(), before);
}

TEST(DataWriterProgress, AnswersOnlyUpdateWithItsTwoArguments) {
  CProgressDlg progress;
  // The sink gets a pointer to the dialog, which is declared first and so outlives the reference
  // in events.
  auto* sink = new CMyDataWriter2Event(&progress);
  ComRef<IDispatch> events;
  ASSERT_EQ(sink->QueryInterface(IID_DDiscFormat2DataEvents, events.OutVoid()), S_OK);
  sink->Release();

  VARIANT arguments[2];
  VariantInit(&arguments[0]);
  VariantInit(&arguments[1]);
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  // The same empty argument list gives a different error below, so the member id is checked before
  // the argument count.
  EXPECT_EQ(events->Invoke(7, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(events->Invoke(DISPID_DDISCFORMAT2DATAEVENTS_UPDATE, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr,
                           nullptr),
            DISP_E_BADPARAMCOUNT);
  DISPPARAMS wrongKind = {arguments, nullptr, 2, 0};  // two empty variants
  // Starts at a value other than 0, so that the index 0 expected below must have been written by
  // Invoke.
  UINT bad = 99;
  EXPECT_EQ(events->Invoke(DISPID_DDISCFORMAT2DATAEVENTS_UPDATE, IID_NULL, 0, DISPATCH_METHOD, &wrongKind, nullptr,
                           nullptr, &bad),
            DISP_E_TYPEMISMATCH);
  EXPECT_EQ(bad, 0u);
  // A progress object without the event-argument interface is passed over.
  V_VT(&arguments[0]) = VT_DISPATCH;
  // The variants borrow the pointer without AddRef, so they must not be cleared with VariantClear,
  // which would release it.
  V_DISPATCH(&arguments[0]) = events.get();
  V_VT(&arguments[1]) = VT_DISPATCH;
  V_DISPATCH(&arguments[1]) = events.get();
  // wrongKind points at the same array, so this call sees the two dispatch pointers.
  EXPECT_EQ(events->Invoke(DISPID_DDISCFORMAT2DATAEVENTS_UPDATE, IID_NULL, 0, DISPATCH_METHOD, &wrongKind, nullptr,
                           nullptr, nullptr),
            S_OK);
}

}  // namespace
