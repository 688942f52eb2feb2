// Live media on the spread: each media object is an ActiveX control placed
// over its rectangle, hosted by the system's control-hosting window class
// ("AtlAxWin90", from atl90.dll, loaded at run time). A control the system
// lacks leaves the rendered placeholder.
#include <windows.h>
#include <ole2.h>
#include <wmp.h>

#include <string>

#include "bookmodel/book.h"
#include "editor/viewers/book_wnd.h"
#include "editor/viewers/movie_control.h"
#include "editor/viewers/page_wnd.h"
#include "editor/viewers/portable/link_address.h"
#include "editor/viewers/portable/movie_fit.h"
#include "foundation/paths.h"
#include "foundation/processes.h"

namespace {

// The player's second interface, which the system headers do not declare.
const IID kIidWmpPlayer2 = {0x0E6B01D1, 0xD407, 0x4C85, {0xBF, 0x5F, 0x1C, 0x01, 0xF6, 0x15, 0x02, 0x80}};
struct IWMPPlayer2Decl : public IWMPCore {
  virtual HRESULT STDMETHODCALLTYPE get_enabled(VARIANT_BOOL*) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_enabled(VARIANT_BOOL) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_fullScreen(VARIANT_BOOL*) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_fullScreen(VARIANT_BOOL) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_enableContextMenu(VARIANT_BOOL*) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_enableContextMenu(VARIANT_BOOL) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_uiMode(BSTR) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_uiMode(BSTR*) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_stretchToFit(VARIANT_BOOL*) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_stretchToFit(VARIANT_BOOL) = 0;
};
const IID kIidWmpPlayer = {0x6BF52A4F, 0x394A, 0x11D3, {0xB1, 0x53, 0x00, 0xC0, 0x4F, 0x79, 0xFA, 0xA6}};

constexpr wchar_t kPdfClass[] = L"{CA8A9780-280D-11CF-A24D-444553540000}";
constexpr wchar_t kBrowserClass[] = L"{8856F961-340A-11D0-A96B-00C04FD705A2}";
constexpr wchar_t kFlashClass[] = L"{D27CDB6E-AE6D-11CF-96B8-444553540000}";
constexpr wchar_t kPlayerClass[] = L"{6BF52A52-394A-11d3-B153-00C04F79FAA6}";
constexpr wchar_t kQuickTimeClass[] = L"{24BA3CAF-4BE8-4AEC-A7C8-6F47D5684602}";

using AxWinInit = BOOL(WINAPI*)();
using AxGetControl = HRESULT(WINAPI*)(HWND, IUnknown**);

// The hosting class, registered once; null when the system has none.
struct AxHost {
  const wchar_t* windowClass = nullptr;
  AxGetControl getControl = nullptr;
};

const AxHost& Host() {
  static AxHost host = [] {
    AxHost h;
    const struct {
      const wchar_t* dll;
      const wchar_t* windowClass;
    } candidates[] = {{L"atl90.dll", L"AtlAxWin90"}, {L"atl100.dll", L"AtlAxWin100"}, {L"atl.dll", L"AtlAxWin"}};
    for (const auto& c : candidates) {
      HMODULE dll = LoadLibraryW(c.dll);
      if (!dll) continue;
      auto init = reinterpret_cast<AxWinInit>(reinterpret_cast<void*>(GetProcAddress(dll, "AtlAxWinInit")));
      auto get = reinterpret_cast<AxGetControl>(reinterpret_cast<void*>(GetProcAddress(dll, "AtlAxGetControl")));
      if (init && get && init()) {
        h.windowClass = c.windowClass;
        h.getControl = get;
        break;
      }
    }
    return h;
  }();
  return host;
}

// A hosting window with the control of `classId` inside, or null (the window
// is destroyed when the control could not be made: a missing control still
// gets its window).
HWND CreateHosted(HWND parent, const wchar_t* classId, const RECT& r, bool visible, IUnknown** control) {
  const AxHost& host = Host();
  if (!host.windowClass) return nullptr;
  HWND window = CreateWindowExW(0, host.windowClass, classId, WS_CHILD | WS_CLIPSIBLINGS | (visible ? WS_VISIBLE : 0),
                                r.left, r.top, r.right - r.left, r.bottom - r.top, parent, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  if (!window) return nullptr;
  *control = nullptr;
  if (FAILED(host.getControl(window, control)) || !*control) {
    DestroyWindow(window);
    return nullptr;
  }
  return window;
}

// Calls a method or sets a property of a control by its dispatch id.
HRESULT Invoke(IUnknown* control, DISPID id, WORD flags, VARIANT* args, UINT count) {
  IDispatch* dispatch = nullptr;
  if (FAILED(control->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))) || !dispatch)
    return E_NOINTERFACE;
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params = {args, flags == DISPATCH_PROPERTYPUT ? &named : nullptr, count,
                       flags == DISPATCH_PROPERTYPUT ? 1u : 0u};
  HRESULT hr = dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, nullptr, nullptr, nullptr);
  dispatch->Release();
  return hr;
}

VARIANT TextArg(const std::wstring& s) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(s.c_str());
  return v;
}

VARIANT BoolArg(bool b) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BOOL;
  v.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
  return v;
}

VARIANT FloatArg(float f) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_R4;
  v.fltVal = f;
  return v;
}

// The size of the control's own window, as loading the movie left it; 0 x 0
// when it has none.
SIZE ControlWindowSize(IUnknown* control) {
  SIZE size = {0, 0};
  IOleWindow* window = nullptr;
  if (FAILED(control->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&window))) || !window) return size;
  HWND own = nullptr;
  RECT r;
  if (SUCCEEDED(window->GetWindow(&own)) && own && GetWindowRect(own, &r))
    size = {r.right - r.left, r.bottom - r.top};
  window->Release();
  return size;
}

// The player: user interface and start by the controls' flag; the missing
// parts of some systems' players (mode, stretching) are only wishes.
bool SetUpPlayer(IUnknown* control, const std::wstring& path, bool showControls) {
  IWMPPlayer* player = nullptr;
  if (FAILED(control->QueryInterface(kIidWmpPlayer, reinterpret_cast<void**>(&player))) || !player) return false;
  BSTR mode = SysAllocString(showControls ? L"mini" : L"none");
  player->put_uiMode(mode);
  SysFreeString(mode);
  IWMPSettings* settings = nullptr;
  bool ok = SUCCEEDED(player->get_settings(&settings)) && settings;
  if (settings) {
    ok = SUCCEEDED(settings->put_autoStart(showControls ? VARIANT_FALSE : VARIANT_TRUE)) && ok;
    settings->Release();
  }
  IWMPPlayer2Decl* second = nullptr;
  if (SUCCEEDED(control->QueryInterface(kIidWmpPlayer2, reinterpret_cast<void**>(&second))) && second) {
    second->put_stretchToFit(VARIANT_TRUE);
    second->Release();
  }
  BSTR url = SysAllocString(path.c_str());
  ok = SUCCEEDED(player->put_URL(url)) && ok;
  SysFreeString(url);
  player->Release();
  return ok;
}

}  // namespace

RECT SetUpMovieControl(IUnknown* control, HWND host, const std::wstring& path, const RECT& rect, bool showControls) {
  VARIANT movie = TextArg(path), show = BoolArg(showControls);
  Invoke(control, 3, DISPATCH_PROPERTYPUT, &movie, 1);
  Invoke(control, 12, DISPATCH_PROPERTYPUT, &show, 1);
  VariantClear(&movie);
  RECT place = rect;
  const SIZE natural = ControlWindowSize(control);
  if (const auto fit = bookview::FitMovie(natural.cx, natural.cy, {rect.left, rect.top, rect.right, rect.bottom})) {
    VARIANT x = FloatArg(fit->scaleX), y = FloatArg(fit->scaleY);
    Invoke(control, 13, DISPATCH_PROPERTYPUT, &x, 1);
    Invoke(control, 14, DISPATCH_PROPERTYPUT, &y, 1);
    place = {fit->rect.left, fit->rect.top, fit->rect.right, fit->rect.bottom};
  }
  SetWindowPos(host, nullptr, place.left, place.top, place.right - place.left, place.bottom - place.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(host, SW_SHOWNA);
  // Without controls the movie plays at once.
  VARIANT play = TextArg(showControls ? L"0" : L"1");
  Invoke(control, 4099, DISPATCH_PROPERTYPUT, &play, 1);
  VariantClear(&play);
  return place;
}

int CPageWnd::CreateMediaControl(const std::wstring& source, const RECT& rect, BOOL showControls) {
  if (!hwnd()) return 0;
  std::wstring path = source;
  int kind = GetMediaKind(path);
  std::wstring url;
  if (kind == kMediaUrl) {
    // Only local shortcut files are read here: a remote one would be fetched
    // on this thread after every page turn.
    if (path.compare(0, 4, L"http") == 0) return 0;
    ReadUrlShortcut(path, url);
    if (url.empty()) return 0;
    if (int urlKind = GetMediaKind(url); urlKind != kMediaNone && urlKind != kMediaUrl) {
      path = url;
      kind = urlKind;
    } else if (!bookview::IsOpenableAddress(std::u16string(url.begin(), url.end())) ||
               url.compare(0, 7, L"mailto:") == 0) {
      return 0;
    }
  }
  const bool controls = showControls != FALSE;
  IUnknown* control = nullptr;
  HWND host = nullptr;
  RECT place = rect;
  bool takesMouse = true, setsFlag = true;
  switch (kind) {
    case kMediaPdf:
      host = CreateHosted(hwnd(), kPdfClass, rect, true, &control);
      if (host) {
        VARIANT file = TextArg(path), no = BoolArg(false);
        Invoke(control, 2, DISPATCH_METHOD, &file, 1);
        Invoke(control, 3, DISPATCH_METHOD, &no, 1);
        VariantClear(&file);
      }
      break;
    case kMediaUrl:
      host = CreateHosted(hwnd(), kBrowserClass, rect, true, &control);
      if (host) {
        // Navigate(URL, flags, target, post data, headers): the last four empty.
        VARIANT args[5];
        for (VARIANT& v : args) VariantInit(&v);
        args[4] = TextArg(url);
        Invoke(control, 104, DISPATCH_METHOD, args, 5);
        VariantClear(&args[4]);
      }
      break;
    case kMediaFlash:
      host = CreateHosted(hwnd(), kFlashClass, rect, true, &control);
      if (host) {
        VARIANT movie = TextArg(path);
        Invoke(control, 102, DISPATCH_PROPERTYPUT, &movie, 1);
        VariantClear(&movie);
      }
      takesMouse = false;  // clicks over a movie still turn pages
      break;
    case kMediaWindowsVideo:
      host = CreateHosted(hwnd(), kPlayerClass, rect, false, &control);
      if (host && !SetUpPlayer(control, path, controls)) {
        control->Release();
        control = nullptr;
        DestroyWindow(host);
        host = nullptr;
      }
      if (host) ShowWindow(host, SW_SHOWNA);
      takesMouse = controls;
      setsFlag = false;
      break;
    case kMediaQuickTime:
      host = CreateHosted(hwnd(), kQuickTimeClass, rect, false, &control);
      if (host) place = SetUpMovieControl(control, host, path, rect, controls);
      takesMouse = controls;
      break;
    default:
      return 0;
  }
  if (control) control->Release();
  if (!host) return 0;
  m_arrMediaHosts.push_back(host);
  if (takesMouse) m_arrControlRects.push_back(place);
  if (setsFlag) m_pBook->m_bMediaControls = 1;
  return 1;
}

bool CPageWnd::DestroyControls() {
  bool any = !m_arrMediaHosts.empty();
  m_pBook->m_bMediaControls = 0;
  // Taken out first: destroying a control may dispatch messages that come back here.
  std::vector<HWND> hosts;
  hosts.swap(m_arrMediaHosts);
  m_arrControlRects.clear();
  for (HWND host : hosts) {
    if (IsWindow(host)) DestroyWindow(host);
  }
  return any;
}

// The shown spread's media: its media frames and the attached media files of
// this spread alone (objects on every spread keep their placeholder).
void CPageWnd::CreateSpreadControls() {
  // A request left over from an earlier turn must not double the controls.
  DestroyControls();
  if (!hwnd() || m_pBook->GetPosition().CoverShows()) return;
  RECT client;
  GetClientRect(hwnd(), &client);
  const int pageHeight = m_pBook->m_profile.PageHeightForUse();
  bool created = false;
  for (const auto& info : m_pBook->m_arrFrameInfos) {
    // Attached files come from the book's own array below.
    if (!info || info->nMediaKind == kMediaNone || PathExists(info->strSource) != kPathFile || pageHeight <= 0 ||
        m_pBook->IsAttachedFile(info->strSource))
      continue;
    auto scale = [&](LONG v) { return LONG(0.5 + double(v) * client.bottom / pageHeight); };
    RECT r = {scale(info->rcImage.left), scale(info->rcImage.top), scale(info->rcImage.right),
              scale(info->rcImage.bottom)};
    created = CreateMediaControl(info->strSource, r, info->bShowControls) != 0 || created;
  }
  const int shown = m_pBook->m_nCurSpread;
  const bool rtl = m_pBook->m_profile.RightToLeft();
  // A copy: creating a control may run messages that change the array.
  std::vector<_SPADD> files;
  for (const auto& file : m_pBook->m_arrAddFiles)
    if (file && file->spread == shown) files.push_back(*file);
  for (const _SPADD& file : files) {
    ::SpreadRect px = SpreadRectToPixels(file.rect, client.right, client.bottom, rtl);
    RECT r = {px.left, px.top, px.right, px.bottom};
    created = CreateMediaControl(std::wstring(file.path.begin(), file.path.end()), r, file.showControls) != 0 ||
              created;
  }
  if (created) {
    DiscardImage();
    InvalidateRect(hwnd(), nullptr, FALSE);
  }
}
