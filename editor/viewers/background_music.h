// The book's background music: one DirectShow filter graph played to its end
// and rebuilt from the beginning, for as long as the book window lives.
#pragma once

#include <windows.h>

#include <string>

struct IGraphBuilder;
struct IMediaEventEx;
struct IMediaControl;

// The graph's event message to the notify window.
constexpr UINT WM_BOOK_GRAPH_EVENT = WM_USER + 101;

class CBackgroundMusic {
 public:
  CBackgroundMusic() = default;
  ~CBackgroundMusic() { Stop(); }
  CBackgroundMusic(const CBackgroundMusic&) = delete;
  CBackgroundMusic& operator=(const CBackgroundMusic&) = delete;

  // (Re)starts `path` from its beginning; graph events go to `notify` as
  // WM_BOOK_GRAPH_EVENT. False (and silence) when the file is missing or
  // cannot be played.
  bool Play(HWND notify, const std::wstring& path);
  void Stop();
  bool IsPlaying() const { return graph_ != nullptr; }
  // Why the last Play failed (S_OK after a start): tells a file no decoder
  // takes apart from a machine without sound output.
  HRESULT LastResult() const { return last_; }
  // Takes every waiting event; true when the music reached its end (the
  // caller restarts it). Each event's parameters are freed before anything
  // else happens to the graph.
  bool TakeEvents();

 private:
  IGraphBuilder* graph_ = nullptr;
  IMediaEventEx* events_ = nullptr;
  IMediaControl* control_ = nullptr;
  HRESULT last_ = S_OK;
};
