// The book window's work on the spread's objects: hit test and cursors, the
// left button's actions and drags, the context menu and its commands, the
// objects' clipboard, frame texts and the print command.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>

#include "bookmodel/book_data.h"
#include "editor/viewers/book_wnd.h"
#include "editor/viewers/page_wnd.h"
#include "editor/viewers/portable/link_address.h"
#include "editor/viewers/portable/object_clipboard.h"
#include "editor/viewers/portable/object_hit.h"
#include "foundation/drawing.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/processes.h"
#include "foundation/rich_text.h"
#include "foundation/wide_text.h"
#include "framework/clipboard.h"
#include "framework/controls.h"
#include "framework/mouse_loop.h"
#include "resources/book_objects_ids.h"
#include "resources/book_shape_ids.h"
#include "resources/rich_text_editor_ids.h"

using bookview::FrameHitArea;
using bookview::ObjectCursor;
using bookview::ObjectHit;
using bookview::ObjectHitQuery;
using bookview::kObjectAttachment;
using bookview::kObjectClipArt;
using bookview::kObjectFramePhoto;
using bookview::kObjectFrameText;
using bookview::kObjectLink;
using bookview::kObjectShape;

// The book window's link opener (book_wnd_input.cpp).
void OpenBookAddress(HWND owner, const std::wstring& address);

namespace {

FileViewer& Viewer() {
  static FileViewer viewer = ViewFile;
  return viewer;
}

constexpr double kDragThreshold = 3.0;
constexpr int kMaxRecordPath = int(kSpaddPathUnits) - 1;

geometry::Rect G(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }
RECT W(const geometry::Rect& r) { return {r.left, r.top, r.right, r.bottom}; }
RECT W(const SpreadRect& r) { return {r.left, r.top, r.right, r.bottom}; }
SpreadRect S(const geometry::Rect& r) { return {r.left, r.top, r.right, r.bottom}; }

bool Moved(POINT start, POINT now) { return std::hypot(double(now.x - start.x), double(now.y - start.y)) > kDragThreshold; }

// Only the newest of the queued moves is worth a re-render: a drag on a large
// spread then keeps up with the mouse.
bool NewerMoveQueued() {
  MSG next;
  return PeekMessageW(&next, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_NOREMOVE) != FALSE;
}

bool IsEscape(const MSG& msg) { return msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE; }

template <class T>
T* At(std::vector<std::unique_ptr<T>>& array, int index) {
  return index >= 0 && size_t(index) < array.size() ? array[size_t(index)].get() : nullptr;
}

HCURSOR MoveCursor() { return LoadCursorW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDC_BOOK_MOVE)); }

std::wstring MenuText(UINT ja, UINT en) { return LoadStringPair(ja, en); }

}  // namespace

void SetFileViewer(FileViewer viewer) { Viewer() = viewer ? std::move(viewer) : FileViewer(ViewFile); }

struct CBookWnd::ObjectUnderPoint {
  ObjectHit hit;
  int width = 0, height = 0;  // the page viewer's client size
};

bool CBookWnd::IsAttachedFile(const std::wstring& path) const {
  for (const auto& file : m_arrAddFiles) {
    if (file && ToWide(file->path) == path) return true;
  }
  return false;
}

POINT CBookWnd::CursorInPageWnd() const {
  POINT p;
  GetCursorPos(&p);
  if (m_pPageWnd->hwnd()) ScreenToClient(m_pPageWnd->hwnd(), &p);
  return p;
}

CBookWnd::ObjectUnderPoint CBookWnd::ObjectAt(POINT inPage) const {
  ObjectUnderPoint found;
  if (!m_pPageWnd->hwnd() || GetSpreadCount() == 0) return found;
  RECT client;
  GetClientRect(m_pPageWnd->hwnd(), &client);
  found.width = client.right;
  found.height = client.bottom;
  ObjectHitQuery q;
  q.width = client.right;
  q.height = client.bottom;
  q.coverShows = GetPosition().CoverShows();
  q.viewerMode = IsViewerMode();
  q.rightToLeft = m_profile.RightToLeft();
  q.shownSpread = m_nCurSpread;
  q.pageHeight = m_profile.PageHeightForUse();
  q.point = {inPage.x, inPage.y};
  std::vector<FrameHitArea> frames;
  if (q.viewerMode) {
    for (const auto& info : m_arrFrameInfos) {
      // Attached files are listed too; they are no frames to click.
      if (!info || IsAttachedFile(info->strSource)) {
        frames.push_back({});
        continue;
      }
      frames.push_back({G(info->rcText), G(info->rcImage), PathExists(info->strSource) == kPathFile});
    }
  }
  found.hit = bookview::HitTestObject(q, {&m_arrClipArts, &m_arrAddFiles, &m_arrLinks, &m_arrShapes}, frames);
  return found;
}

HCURSOR CBookWnd::ObjectCursorAt(POINT client) const {
  if (!m_pPageWnd->hwnd()) return nullptr;
  POINT inPage = client;
  MapWindowPoints(hwnd(), m_pPageWnd->hwnd(), &inPage, 1);
  ObjectHit hit = ObjectAt(inPage).hit;
  switch (hit.cursor) {
    case ObjectCursor::kMove: return MoveCursor();
    case ObjectCursor::kHand: return LoadCursorW(nullptr, IDC_HAND);
    case ObjectCursor::kHandle: return LoadHandleCursor(hit.handle);
    case ObjectCursor::kArrow: break;
  }
  return nullptr;
}

int CBookWnd::HitTestObject(int* index, HCURSOR* cursor) {
  POINT client;
  GetCursorPos(&client);
  ScreenToClient(hwnd(), &client);
  ObjectHit hit = ObjectAt(CursorInPageWnd()).hit;
  if (index) *index = hit.index;
  if (cursor) *cursor = hit.kind ? ObjectCursorAt(client) : nullptr;
  return hit.kind;
}

// Left button.

bool CBookWnd::WaitForClickRelease() {
  POINT start;
  GetCursorPos(&start);
  bool moved = false;
  RunMouseLoop(hwnd(), {}, [&](const MSG& msg) {
    if (msg.message == WM_MOUSEMOVE && Moved(start, msg.pt)) {
      moved = true;
      return false;
    }
    return true;
  });
  return !moved;
}

bool CBookWnd::ClickObject(POINT press) {
  m_ptPress = press;
  int index = -1;
  int kind = HitTestObject(&index, nullptr);
  switch (kind) {
    case kObjectFrameText:
    case kObjectFramePhoto: {
      if (!WaitForClickRelease()) return false;
      if (kind == kObjectFrameText) {
        if (size_t(index) < m_arrFrameInfos.size() && m_arrFrameInfos[size_t(index)] &&
            m_nEdition != 2 && m_nEdition != 7 && m_nEdition != 9)
          EditTextFile(m_arrFrameInfos[size_t(index)]->strTextFile);
      } else {
        ViewFramePhoto(index);
      }
      return true;
    }
    case kObjectClipArt:
      DragClipArt(index);
      return true;
    case kObjectAttachment: {
      int result = DragAddFile(index);
      _SPADD* file = At(m_arrAddFiles, index);
      if (result == -1 && file && GetMediaKind(ToWide(file->path)) == kMediaNone) Viewer()(ToWide(file->path), true);
      return result != 0;
    }
    case kObjectLink:
      ActivateLink(index);
      return true;
    case kObjectShape:
      DragShape(index);
      return true;
  }
  return false;
}

void CBookWnd::ViewFramePhoto(int frameInfo) {
  if (GetSpreadCount() == 0 || frameInfo < 0 || size_t(frameInfo) >= m_arrFrameInfos.size()) return;
  std::wstring source = m_arrFrameInfos[size_t(frameInfo)]->strSource;
  if (!Viewer()(source, false)) return;
  // The photo changed: its thumbnail and photo information go stale.
  if (CSpreadPage* spread = m_nCurSpread < GetSpreadCount() ? m_arrSpreadPages[size_t(m_nCurSpread)].get() : nullptr) {
    for (size_t i = 0; i < spread->m_arrFrames.size(); ++i) {
      if (spread->m_arrFrames[i] && spread->m_arrFrames[i]->m_strPhotoPath == source) {
        spread->DiscardFrameCache(int(i));
        spread->DiscardFrameExif(int(i));
      }
    }
  }
  HWND parent = GetParent(hwnd());
  if (HWND view = parent ? GetParent(parent) : nullptr) PostMessageW(view, WM_USER + 203, 0, 0);
  Refresh(TRUE);
}

// The loop every object drag runs: the object follows the mouse only after
// it moved more than 3 pixels from the press; `step` places it at the mouse
// offset (false: the object is gone, stop); Escape puts it back through
// `restore`. 1 after a drag, -1 when released before the drag started.
int CBookWnd::RunObjectDrag(const RECT& confine, HCURSOR cursor, const std::function<bool(int dx, int dy)>& step,
                            const std::function<void()>& restore) {
  // Offsets count from the press, not from where the cursor is by the time
  // the drag starts: on a busy machine the mouse may have moved on already.
  const POINT press = m_ptPress;
  bool moved = false, escaped = false, gone = false;
  POINT released = {};
  bool releaseSeen = false;
  const auto follow = [&](POINT at) {
    if (!moved && !Moved(press, at)) return true;
    moved = true;
    if (!step(at.x - press.x, at.y - press.y)) return !(gone = true);
    SetCursor(cursor);
    Refresh(TRUE);
    return true;
  };
  SetCursor(cursor);
  MouseLoopOptions options;
  options.confine = &confine;
  const MouseLoopEnd end = RunMouseLoop(hwnd(), options, [&](const MSG& msg) {
    if (IsEscape(msg)) return !(escaped = true);
    if (msg.message == WM_LBUTTONUP) {
      released = msg.pt;
      releaseSeen = true;
    }
    if (msg.message != WM_MOUSEMOVE || NewerMoveQueued()) return true;
    return follow(msg.pt);
  });
  // The object ends where the button was released: on a busy machine the
  // loop can learn of the release from the button's state before the last
  // moves reach the queue, and a last move may never come on its own.
  if (end == MouseLoopEnd::kReleased && !escaped && !gone && hwnd()) {
    if (!releaseSeen) {
      GetCursorPos(&released);
      released.x = std::clamp(released.x, confine.left, std::max(confine.left, confine.right - 1));
      released.y = std::clamp(released.y, confine.top, std::max(confine.top, confine.bottom - 1));
    }
    follow(released);
  }
  if (escaped && moved && hwnd()) {
    restore();
    Refresh(TRUE);
  }
  return moved ? 1 : -1;
}

// A drag of clip art: its centre follows the mouse (the cursor stays on the
// page).
int CBookWnd::DragClipArt(int index) {
  _SPCA* art = At(m_arrClipArts, index);
  if (!art || !m_pPageWnd->hwnd()) return 0;
  m_pPageWnd->DestroyControls();
  const _SPCA saved = *art;
  RECT client, page;
  GetClientRect(m_pPageWnd->hwnd(), &client);
  GetWindowRect(m_pPageWnd->hwnd(), &page);
  const int w = client.right, h = client.bottom;
  const bool rtl = m_profile.RightToLeft();
  const int pageHeight = m_profile.PageHeightForUse();
  return RunObjectDrag(
      page, MoveCursor(),
      [&](int dx, int dy) {
        _SPCA* current = At(m_arrClipArts, index);
        if (!current) return false;
        *current = bookview::ClipArtDragged(saved, dx, dy, w, h, pageHeight, rtl);
        return true;
      },
      [&] {
        if (_SPCA* current = At(m_arrClipArts, index)) *current = saved;
      });
}

// A drag of a shape: its box and both points follow the mouse.
int CBookWnd::DragShape(int index) {
  _SPSHAPE* shape = At(m_arrShapes, index);
  if (!shape || !m_pPageWnd->hwnd()) return 0;
  m_pPageWnd->DestroyControls();
  const _SPSHAPE saved = *shape;
  RECT client, page;
  GetClientRect(m_pPageWnd->hwnd(), &client);
  GetWindowRect(m_pPageWnd->hwnd(), &page);
  const int w = client.right, h = client.bottom;
  const bool rtl = m_profile.RightToLeft();
  return RunObjectDrag(
      page, MoveCursor(),
      [&](int dx, int dy) {
        _SPSHAPE* current = At(m_arrShapes, index);
        if (!current) return false;
        *current = bookview::ShapeDragged(saved, dx, dy, w, h, rtl);
        return true;
      },
      [&] {
        if (_SPSHAPE* current = At(m_arrShapes, index)) *current = saved;
      });
}

// A drag of an attached file by the handle under the cursor: a corner
// resizes (the object keeps at least 10 pixels each way), inside moves it.
// 0: no handle under the cursor; -1: released before the drag started;
// 1: dragged (also when Escape put it back).
int CBookWnd::DragAddFile(int index) {
  _SPADD* file = At(m_arrAddFiles, index);
  if (!file || !m_pPageWnd->hwnd()) return 0;
  ObjectHit hit = ObjectAt(CursorInPageWnd()).hit;
  if (hit.kind != kObjectAttachment || hit.index != index) return 0;
  const int handle = hit.handle;
  if (handle != geometry::kHandleInside && (handle < geometry::kHandleTopLeft || handle > geometry::kHandleBottomRight))
    return 0;
  m_pPageWnd->DestroyControls();
  const _SPADD saved = *file;
  RECT client, page;
  GetClientRect(m_pPageWnd->hwnd(), &client);
  GetWindowRect(m_pPageWnd->hwnd(), &page);
  const int w = client.right, h = client.bottom;
  const bool rtl = m_profile.RightToLeft();
  const geometry::Rect start = hit.rect;
  RECT object = W(start);
  MapWindowPoints(m_pPageWnd->hwnd(), nullptr, reinterpret_cast<POINT*>(&object), 2);
  RECT confine = W(bookview::AttachmentDragBounds(handle, G(object), G(page)));
  return RunObjectDrag(
      confine, LoadHandleCursor(handle),
      [&](int dx, int dy) {
        _SPADD* current = At(m_arrAddFiles, index);
        if (!current) return false;
        current->rect = SpaddRectFromPixels(S(bookview::AttachmentDragged(handle, start, dx, dy)), w, h, rtl);
        return true;
      },
      [&] {
        if (_SPADD* current = At(m_arrAddFiles, index)) *current = saved;
      });
}

// A link turns to its spread, shows a media file in place, or opens a web
// or mail address; anything else (a local program, a file: address) does
// nothing.
void CBookWnd::ActivateLink(int index) {
  _SPLINK* link = At(m_arrLinks, index);
  if (!link) return;
  if (link->address.empty()) {
    if (link->target >= bookview::kFrontCover && link->target < GetSpreadCount()) GoToSpread(link->target, TRUE);
    return;
  }
  std::wstring address = ToWide(link->address);
  if (GetMediaKind(address) != kMediaNone) {
    if (!m_pPageWnd->hwnd()) return;
    RECT client;
    GetClientRect(m_pPageWnd->hwnd(), &client);
    RECT r = W(SpreadRectToPixels(link->rect, client.right, client.bottom, m_profile.RightToLeft()));
    m_pPageWnd->CreateMediaControl(address, r, TRUE);
    return;
  }
  if (bookview::IsOpenableAddress(link->address)) OpenBookAddress(hwnd(), address);
}

void CBookWnd::EditFrameText(int index) {
  if (m_nEdition == 2 || m_nEdition == 7 || m_nEdition == 9) return;
  if (m_nCurSpread < 0 || m_nCurSpread >= GetSpreadCount()) return;
  const auto& frames = m_arrSpreadPages[size_t(m_nCurSpread)]->m_arrFrames;
  if (index < 0 || size_t(index) >= frames.size() || !frames[size_t(index)] || !frames[size_t(index)]->IsUsed())
    return;
  EditTextFile(frames[size_t(index)]->m_strInfoPath);
}

// The text is edited in place with the live preview; Cancel puts back the
// text as it was, held in memory, written beside the file and renamed over
// it, so that a program ended at any moment leaves the edited text or the
// old one whole, never a part (the editor itself removes a file that did not
// exist before).
void CBookWnd::EditTextFile(const std::wstring& path) {
  if (path.empty()) return;
  if (IsViewerMode()) {
    // The viewer shows a book: its texts are read, never edited, whatever
    // the folder allows.
    if (!m_dialogs.showRichText) return;
    m_bModalOpen = 1;
    m_dialogs.showRichText(hwnd(), path);
    m_bModalOpen = 0;
    return;
  }
  if (!m_dialogs.editRichText) return;
  std::string before;
  bool kept = false;
  if (PathExists(path) == kPathFile) {
    unsigned char* data = nullptr;
    size_t size = 0;
    kept = LoadFileData(path, data, size);
    if (kept) before.assign(reinterpret_cast<const char*>(data), size);
    free(data);
  }
  m_bModalOpen = 1;
  INT_PTR result = m_dialogs.editRichText(hwnd(), path, true);
  if (kept && result != IDOK && !WriteFileData(path, before.data(), before.size())) {
    const DWORD error = GetLastError();
    // The text as it was goes to a copy, and the user learns where; when
    // not even that can be written, why the file could not be.
    std::wstring copy;
    MakeTempFileName(copy, L".tmp");
    if (WriteFileData(copy, before.data(), before.size())) {
      const std::wstring format = LoadStringPair(IDS_RESTORE_FAILED_JA, IDS_RESTORE_FAILED_EN);
      ShowMessageBox(hwnd(), FormatText(format.c_str(), path.c_str(), copy.c_str()), MB_ICONERROR);
    } else {
      ShowWriteError(hwnd(), path, error);
    }
  }
  m_bModalOpen = 0;
  Refresh(TRUE);
}

// Context menu.

bool CBookWnd::HasClipObject() {
  CClipboard clipboard(hwnd());
  return clipboard.IsOpen() && CClipboard::Has(m_cfObjects);
}

bool CBookWnd::OnRButtonDown(POINT client) {
  if (IsSlideshowMode() || m_nEdition == 4 || GetPosition().CoverShows()) return false;
  struct Item {
    UINT id;
    UINT ja, en;
    bool checked;
  };
  std::vector<Item> items;
  int kind = 0, index = -1;
  if (IsViewerMode()) {
    if (m_dialogs.print && (m_nEdition == 2 || m_nEdition == 3 || m_nEdition == 7 || m_nEdition == 9))
      items.push_back({ID_OBJ_PRINT, IDS_OBJ_PRINT_JA, IDS_OBJ_PRINT_EN, false});
  } else {
    if (m_isReadOnlyCopy && m_isReadOnlyCopy()) return false;
    kind = HitTestObject(&index, nullptr);
    Refresh(TRUE);
    bool paste = HasClipObject();
    auto add = [&](UINT id, UINT ja, UINT en, bool checked = false) { items.push_back({id, ja, en, checked}); };
    if (kind >= kObjectClipArt && kind <= kObjectShape) {
      add(ID_OBJ_COPY, IDS_OBJ_COPY_JA, IDS_OBJ_COPY_EN);
      if (paste) add(ID_OBJ_PASTE, IDS_OBJ_PASTE_JA, IDS_OBJ_PASTE_EN);
      switch (kind) {
        case kObjectAttachment: {
          const _SPADD* file = At(m_arrAddFiles, index);
          std::wstring path = file ? ToWide(file->path) : L"";
          int media = GetMediaKind(path);
          if (media == kMediaWindowsVideo || media == kMediaQuickTime)
            add(ID_OBJ_SHOW_CONTROLS, IDS_OBJ_SHOW_CONTROLS_JA, IDS_OBJ_SHOW_CONTROLS_EN, file->showControls != 0);
          if (m_dialogs.editRichText && path.size() >= 4 && path.compare(path.size() - 4, 4, L".rtf") == 0)
            add(ID_OBJ_EDIT_TEXT, IDS_OBJ_EDIT_JA, IDS_OBJ_EDIT_EN);
          if (m_dialogs.editCoordinates) add(ID_OBJ_COORDS_ATTACHMENT, IDS_OBJ_COORDS_JA, IDS_OBJ_COORDS_EN);
          add(ID_OBJ_ALL_SPREADS_ATTACHMENT, IDS_OBJ_ALL_SPREADS_JA, IDS_OBJ_ALL_SPREADS_EN,
              IsSpaddOnAllSpreads(index) != FALSE);
          add(ID_OBJ_DELETE_ATTACHMENT, IDS_OBJ_DELETE_JA, IDS_OBJ_DELETE_EN);
          break;
        }
        case kObjectClipArt:
          add(ID_OBJ_ALL_SPREADS_CLIPART, IDS_OBJ_ALL_SPREADS_JA, IDS_OBJ_ALL_SPREADS_EN,
              IsSpcaOnAllSpreads(index) != FALSE);
          add(ID_OBJ_DELETE_CLIPART, IDS_OBJ_DELETE_JA, IDS_OBJ_DELETE_EN);
          break;
        case kObjectLink:
          if (m_dialogs.editCoordinates) add(ID_OBJ_COORDS_LINK, IDS_OBJ_COORDS_JA, IDS_OBJ_COORDS_EN);
          add(ID_OBJ_ALL_SPREADS_LINK, IDS_OBJ_ALL_SPREADS_JA, IDS_OBJ_ALL_SPREADS_EN,
              IsSplinkOnAllSpreads(index) != FALSE);
          add(ID_OBJ_DELETE_LINK, IDS_OBJ_DELETE_JA, IDS_OBJ_DELETE_EN);
          break;
        case kObjectShape:
          add(ID_OBJ_ALL_SPREADS_SHAPE, IDS_OBJ_ALL_SPREADS_JA, IDS_OBJ_ALL_SPREADS_EN,
              IsSpshapeOnAllSpreads(index) != FALSE);
          add(ID_OBJ_DELETE_SHAPE, IDS_OBJ_DELETE_JA, IDS_OBJ_DELETE_EN);
          break;
      }
    } else if (paste) {
      add(ID_OBJ_PASTE, IDS_OBJ_PASTE_JA, IDS_OBJ_PASTE_EN);
    }
  }
  if (items.empty()) return false;
  POINT screen = client;
  ClientToScreen(hwnd(), &screen);
  UINT command = TrackPopupMenuFromResource(hwnd(), IDM_OBJECT_MENU, 0, screen, [&](HMENU menu) {
    DeleteMenu(menu, 0, MF_BYPOSITION);
    for (const Item& item : items) {
      AppendMenuW(menu, MF_STRING | (item.checked ? MF_CHECKED : MF_UNCHECKED), item.id,
                  MenuText(item.ja, item.en).c_str());
    }
  });
  if (command) {
    m_nMenuKind = kind;
    m_nMenuIndex = index;
    m_ptMenu = client;
    PostMessageW(hwnd(), WM_COMMAND, command, 0);
  }
  return false;
}

bool CBookWnd::OnCommand(UINT id, UINT code, HWND control) {
  (void)code;
  (void)control;
  if (id < ID_OBJ_DELETE_CLIPART || id > ID_OBJ_SHOW_CONTROLS) return false;
  return OnObjectCommand(id);
}

// The stored index is checked against its array when the command runs: the
// array may have changed since the menu closed.
bool CBookWnd::OnObjectCommand(UINT id) {
  const int i = m_nMenuIndex;
  auto valid = [i](const auto& array) { return i >= 0 && size_t(i) < array.size(); };
  switch (id) {
    case ID_OBJ_PRINT: PrintShownSpread(); return true;
    case ID_OBJ_COPY: CopyObject(); return true;
    case ID_OBJ_PASTE: PasteObject(); return true;
    case ID_OBJ_DELETE_CLIPART: if (valid(m_arrClipArts)) DeleteSpca(i); break;
    case ID_OBJ_DELETE_ATTACHMENT:
      if (!valid(m_arrAddFiles)) break;
      DeleteSpadd(i);
      if (m_filesChanged) m_filesChanged();
      break;
    case ID_OBJ_DELETE_LINK: if (valid(m_arrLinks)) DeleteSplink(i); break;
    case ID_OBJ_DELETE_SHAPE: if (valid(m_arrShapes)) DeleteSpshape(i); break;
    case ID_OBJ_ALL_SPREADS_CLIPART: if (valid(m_arrClipArts)) ToggleSpcaOnAllSpreads(i); break;
    case ID_OBJ_ALL_SPREADS_ATTACHMENT: if (valid(m_arrAddFiles)) ToggleSpaddOnAllSpreads(i); break;
    case ID_OBJ_ALL_SPREADS_LINK: if (valid(m_arrLinks)) ToggleSplinkOnAllSpreads(i); break;
    case ID_OBJ_ALL_SPREADS_SHAPE: if (valid(m_arrShapes)) ToggleSpshapeOnAllSpreads(i); break;
    case ID_OBJ_SHOW_CONTROLS: if (valid(m_arrAddFiles)) ToggleSpaddShowControls(i); break;
    case ID_OBJ_COORDS_ATTACHMENT: if (valid(m_arrAddFiles)) EditCoordinates(false, i); break;
    case ID_OBJ_COORDS_LINK: if (valid(m_arrLinks)) EditCoordinates(true, i); break;
    case ID_OBJ_EDIT_TEXT: if (valid(m_arrAddFiles)) EditAttachedText(i); break;
    default: return false;
  }
  Refresh(TRUE);
  return true;
}

// The user sees left-to-right coordinates whatever the binding.
void CBookWnd::EditCoordinates(bool link, int index) {
  SpreadRect& stored = link ? m_arrLinks[size_t(index)]->rect : m_arrAddFiles[size_t(index)]->rect;
  const bool rtl = m_profile.RightToLeft();
  RECT r = W(stored);
  if (rtl) r = {10000 - stored.right, stored.top, 10000 - stored.left, stored.bottom};
  m_bModalOpen = 1;
  INT_PTR result = m_dialogs.editCoordinates ? m_dialogs.editCoordinates(hwnd(), &r) : IDCANCEL;
  m_bModalOpen = 0;
  if (result != IDOK) return;
  stored = rtl ? SpreadRect{10000 - r.right, r.top, 10000 - r.left, r.bottom} : SpreadRect{r.left, r.top, r.right, r.bottom};
}

// After the edit the object takes the size of its text (plus 4 pixels each
// way) at the spread's natural size, keeping its top-left corner.
void CBookWnd::EditAttachedText(int index) {
  std::wstring path = ToWide(m_arrAddFiles[size_t(index)]->path);
  m_bModalOpen = 1;
  INT_PTR result = m_dialogs.editRichText ? m_dialogs.editRichText(hwnd(), path, false) : IDCANCEL;
  m_bModalOpen = 0;
  _SPADD* file = At(m_arrAddFiles, index);
  if (result != IDOK || !file || PathExists(path) != kPathFile) return;
  SIZE size{};
  MeasureRichText(path, size, m_profile.RichTextZoom());
  const int w = 2 * m_profile.PageWidthForUse(), h = m_profile.PageHeightForUse();
  const bool rtl = m_profile.RightToLeft();
  SpreadRect px = SpreadRectToPixels(file->rect, w, h, rtl);
  px.right = px.left + size.cx + 4;
  px.bottom = px.top + size.cy + 4;
  file->rect = SpaddRectFromPixels(px, w, h, rtl);
}

void CBookWnd::PrintShownSpread() {
  _PRINTJOB job;
  job.halfPages = 1;
  job.firstSpread = int16_t(GetCurrentSpread());
  job.lastSpread = job.firstSpread;
  job.pageMask = 3;
  job.pageNumbers = 1;
  job.frameOutlines = 1;
  job.cover = uint8_t(m_bFrontCover ? 1 : 0);
  job.contactSheet = 0;
  job.duplex = 0;
  if (!m_dialogs.print) return;
  m_bModalOpen = 1;
  m_dialogs.print(hwnd(), *this, &job);
  m_bModalOpen = 0;
}

// Clipboard.

void CBookWnd::CopyObject() {
  objclip::ClipObject object;
  const int i = m_nMenuIndex;
  switch (m_nMenuKind) {
    case kObjectShape:
      if (!At(m_arrShapes, i)) return;
      object.kind = objclip::kShape;
      object.shape = *m_arrShapes[size_t(i)];
      break;
    case kObjectAttachment: {
      if (!At(m_arrAddFiles, i)) return;
      object.kind = objclip::kAttachment;
      object.attachment = *m_arrAddFiles[size_t(i)];
      unsigned char* data = nullptr;
      size_t size = 0;
      if (!LoadFileData(ToWide(object.attachment.path), data, size)) return;
      try {
        object.fileBytes.assign(data, data + size);
      } catch (const std::bad_alloc&) {
        free(data);
        return;
      }
      free(data);
      break;
    }
    case kObjectClipArt:
      if (!At(m_arrClipArts, i)) return;
      object.kind = objclip::kClipArt;
      object.clipArt = *m_arrClipArts[size_t(i)];
      break;
    case kObjectLink:
      if (!At(m_arrLinks, i)) return;
      object.kind = objclip::kLink;
      object.link = *m_arrLinks[size_t(i)];
      break;
    default:
      return;
  }
  std::vector<uint8_t> block;
  try {
    block = objclip::WriteBlock(object);
  } catch (const std::bad_alloc&) {
    return;
  }
  CClipboard clipboard(hwnd());
  if (!clipboard.IsOpen() || !clipboard.Empty()) return;
  clipboard.Put(m_cfObjects, block.data(), block.size());
}

// The block is checked whole before anything is added; a bad one adds
// nothing, silently. An attached file lands in this book's "add" folder under
// a free name.
void CBookWnd::PasteObject() {
  std::optional<objclip::ClipObject> object;
  {
    CClipboard clipboard(hwnd());
    std::vector<unsigned char> block;
    try {
      if (clipboard.IsOpen() && CClipboard::Has(m_cfObjects) && clipboard.Get(m_cfObjects, block))
        object = objclip::ReadBlock(block.data(), block.size());
    } catch (const std::bad_alloc&) {
      object.reset();
    }
  }
  const int spread = GetCurrentSpread();
  if (object && !GetPosition().CoverShows()) {
    switch (object->kind) {
      case objclip::kClipArt:
        object->clipArt.spread = spread;
        m_arrClipArts.push_back(std::make_unique<_SPCA>(object->clipArt));
        break;
      case objclip::kLink:
        object->link.spread = spread;
        m_arrLinks.push_back(std::make_unique<_SPLINK>(object->link));
        break;
      case objclip::kShape:
        object->shape.spread = spread;
        m_arrShapes.push_back(std::make_unique<_SPSHAPE>(object->shape));
        break;
      case objclip::kAttachment: {
        std::wstring folder = GetAddFolder();
        std::wstring target = JoinPath(folder, ToWide(objclip::PlainFileName(object->attachment.path)));
        // A file of the user's where the folder belongs stays: the paste is told as not written.
        if (PathExists(folder) != kPathFolder && !CreateFolderPath(folder)) {
          ShowWriteError(hwnd(), target, GetLastError());
          break;
        }
        MakeUniquePath(target);
        if (int(target.size()) > kMaxRecordPath) break;
        if (!WriteFileData(target, object->fileBytes.data(), object->fileBytes.size())) {
          ShowWriteError(hwnd(), target, GetLastError());
          break;
        }
        object->attachment.spread = spread;
        object->attachment.path = ToU16(target);
        m_arrAddFiles.push_back(std::make_unique<_SPADD>(object->attachment));
        break;
      }
    }
  }
  Refresh(TRUE);
}
