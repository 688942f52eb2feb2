/*
 * Plays one media file through a DirectShow filter graph and reports when it has ended. Play stops
 * the old graph before it builds a new one, so at most one exists, and COM must be initialised on
 * the calling thread. The graph posts its events to the notify window; TakeEvents then empties the
 * queue.
 */
#include "editor/viewers/background_music.h"

#include <dshow.h>

bool CBackgroundMusic::Play(HWND notify, const std::wstring& path) {
  Stop();
  // The short form keeps old decoders away from long and non-ASCII names; it
  // also fails at once for a file that is not there.
  wchar_t shortPath[256] = {};
  DWORD n = GetShortPathNameW(path.c_str(), shortPath, 256);
  // Set beforehand for the return below; a length of 256 or more means the short name did not fit
  // the buffer.
  last_ = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  if (n == 0 || n >= 256) return false;
  last_ = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                           reinterpret_cast<void**>(&graph_));
  if (FAILED(last_)) return false;
  last_ = graph_->RenderFile(shortPath, nullptr);
  if (FAILED(last_)) {
    graph_->Release();
    graph_ = nullptr;
    return false;
  }
  graph_->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control_));
  graph_->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&events_));
  if (events_) events_->SetNotifyWindow(reinterpret_cast<OAHWND>(notify), WM_BOOK_GRAPH_EVENT, 0);
  if (control_) control_->Run();
  last_ = S_OK;
  return true;
}

void CBackgroundMusic::Stop() {
  if (control_) {
    control_->Stop();
    control_->Release();
    control_ = nullptr;
  }
  if (events_) {
    events_->SetNotifyWindow(0, 0, 0);
    events_->Release();
    events_ = nullptr;
  }
  if (graph_) {
    graph_->Release();
    graph_ = nullptr;
  }
}

bool CBackgroundMusic::TakeEvents() {
  bool complete = false;
  // A notification posted before Stop can still arrive afterwards, when no graph is left.
  if (!events_) return false;
  long code = 0;
  LONG_PTR p1 = 0, p2 = 0;
  while (events_->GetEvent(&code, &p1, &p2, 0) == S_OK) {
    events_->FreeEventParams(code, p1, p2);
    if (code == EC_COMPLETE) complete = true;
  }
  return complete;
}
