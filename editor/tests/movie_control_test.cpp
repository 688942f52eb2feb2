// The movie control's set-up against a stand-in control: the properties it
// is given in order (movie, controls, the two scales, start) and where its
// host window goes, from the natural size its window takes on loading.
#include <gtest/gtest.h>

#include <windows.h>
#include <ole2.h>

#include <string>
#include <vector>

#include "editor/viewers/movie_control.h"

namespace {

// A control that records every property put and, on getting its movie,
// sizes its own window to the movie's natural size (0 x 0: it has no window).
class FakeMovieControl : public IDispatch, public IOleWindow {
 public:
  // Only the field that matches the recorded type is filled in. The others keep their defaults, so
  // a test checks the type before it trusts the value.
  struct Put {
    DISPID id;
    VARTYPE type;
    std::wstring text;
    bool flag = false;
    float number = 0;
  };

  // The window starts as a hidden 10 x 10 child, a size that matches no case, so a natural size
  // read before the movie is put would show up as a wrong place.
  FakeMovieControl(HWND parent, SIZE natural) : natural_(natural) {
    if (natural.cx > 0)
      window_ = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 10, 10, parent, nullptr, nullptr, nullptr);
  }
  ~FakeMovieControl() {
    if (window_) DestroyWindow(window_);
  }
  std::vector<Put> puts;
  bool refused = false;  // a call other than a property put by id

  // Both bases derive from IUnknown, so a request for it always goes through IDispatch: COM
  // identity needs one and the same pointer each time.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IDispatch) *out = static_cast<IDispatch*>(this);
    else if (iid == IID_IOleWindow) *out = static_cast<IOleWindow*>(this);
    else return *out = nullptr, E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  // Never deletes, because the test keeps the control on the stack; the count starts at 1 for that
  // owner.
  ULONG STDMETHODCALLTYPE Release() override { return --references_; }

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override { return *count = 0, S_OK; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  // Looking a property up by name fails, so the caller has to know the numeric ids.
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    // A property put carries its value as a single argument named DISPID_PROPERTYPUT. Any other
    // shape is not recorded and sets refused, which stays set.
    if (flags != DISPATCH_PROPERTYPUT || !params || params->cArgs != 1 || params->cNamedArgs != 1 ||
        params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT) {
      refused = true;
      return DISP_E_MEMBERNOTFOUND;
    }
    const VARIANT& v = params->rgvarg[0];
    Put put{id, v.vt};
    if (v.vt == VT_BSTR) put.text = v.bstrVal;
    // VARIANT_TRUE is -1, so a caller that passes 1 is recorded as false.
    if (v.vt == VT_BOOL) put.flag = v.boolVal == VARIANT_TRUE;
    if (v.vt == VT_R4) put.number = v.fltVal;
    puts.push_back(put);
    // Id 3 is the movie. The resize happens before Invoke returns, so the natural size can be read
    // straight after the put.
    if (id == 3 && window_) SetWindowPos(window_, nullptr, 0, 0, natural_.cx, natural_.cy, SWP_NOZORDER | SWP_NOMOVE);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetWindow(HWND* out) override {
    *out = window_;
    return window_ ? S_OK : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

 private:
  SIZE natural_;
  HWND window_ = nullptr;
  ULONG references_ = 1;
};

// GetWindowRect gives screen coordinates; mapping the two corners as points makes them relative to
// the parent, like the rectangles in the cases.
RECT PlaceInParent(HWND window) {
  RECT r;
  GetWindowRect(window, &r);
  MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

}  // namespace

TEST(MovieControl, FittedCentredScaledThenShownAndStarted) {
  HWND page = CreateWindowExW(0, L"STATIC", L"page", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr,
                              nullptr, nullptr);
  ASSERT_TRUE(page);
  // In the first case 320 x 240 goes into 400 x 200. Height limits it: 320 * 200 / 240 rounds to
  // 267 wide, and (400 - 267) / 2 gives 66, so left is 10 + 66 = 76. The scale uses the rounded
  // 267.
  struct Case {
    SIZE natural;
    RECT rect;
    bool controls;
    RECT place;
    float scaleX, scaleY;
  } cases[] = {
      {{320, 240}, {10, 20, 410, 220}, true, {76, 20, 343, 220}, 267.0f / 320, 200.0f / 240},
      {{100, 50}, {0, 0, 400, 400}, false, {0, 100, 400, 300}, 4.0f, 4.0f},
      // No window to take a natural size from: the whole rectangle, no scales.
      {{0, 0}, {30, 40, 230, 190}, true, {30, 40, 230, 190}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.natural.cx);
    // Created without WS_VISIBLE, so the visibility check below passes only if the set-up shows
    // it. The page must be visible too, since IsWindowVisible looks at the parents.
    HWND host = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, c.rect.left, c.rect.top, c.rect.right - c.rect.left,
                                c.rect.bottom - c.rect.top, page, nullptr, nullptr, nullptr);
    FakeMovieControl control(host, c.natural);
    const RECT place =
        SetUpMovieControl(static_cast<IDispatch*>(&control), host, L"C:\\book\\add\\clip.mov", c.rect, c.controls);
    EXPECT_FALSE(control.refused);
    EXPECT_TRUE(EqualRect(&place, &c.place));
    const RECT shown = PlaceInParent(host);
    EXPECT_TRUE(EqualRect(&shown, &c.place)) << shown.left << "," << shown.top << "," << shown.right << ","
                                              << shown.bottom;
    EXPECT_TRUE(IsWindowVisible(host));

    std::vector<DISPID> ids;
    for (const auto& put : control.puts) ids.push_back(put.id);
    const bool scaled = c.natural.cx > 0;
    // Ids 13 and 14 are the scales, put only when a natural size is known; 4099 comes last, after
    // everything is in place.
    const std::vector<DISPID> want = scaled ? std::vector<DISPID>{3, 12, 13, 14, 4099} : std::vector<DISPID>{3, 12, 4099};
    EXPECT_EQ(ids, want);
    ASSERT_EQ(control.puts.size(), ids.size());
    EXPECT_EQ(control.puts[0].type, VT_BSTR);
    EXPECT_EQ(control.puts[0].text, L"C:\\book\\add\\clip.mov");
    EXPECT_EQ(control.puts[1].type, VT_BOOL);
    EXPECT_EQ(control.puts[1].flag, c.controls);
    if (scaled) {
      EXPECT_EQ(control.puts[2].type, VT_R4);
      EXPECT_FLOAT_EQ(control.puts[2].number, c.scaleX);
      EXPECT_EQ(control.puts[3].type, VT_R4);
      EXPECT_FLOAT_EQ(control.puts[3].number, c.scaleY);
    }
    // With controls the user starts it; without, it plays at once.
    EXPECT_EQ(control.puts.back().type, VT_BSTR);
    EXPECT_EQ(control.puts.back().text, c.controls ? L"0" : L"1");
    DestroyWindow(host);
  }
  DestroyWindow(page);
}
