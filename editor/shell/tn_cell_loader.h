// The thumbnail browser's cell loader, which its grid's pictures ask
// (tn_grid_pictures.cpp).
#pragma once

#include <windows.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/img.h"
#include "framework/thread.h"

// Posted to the grid by the cell loader when pictures wait to be taken.
constexpr UINT kCellsLoaded = WM_APP + 3;
// Requests beyond this many are dropped oldest first: after a fast scroll
// the cells passed by are no longer wanted.
constexpr size_t kMaxCellRequests = 256;

// Decodes cache files at the cells' size on threads of its own, newest
// request first (the cells now in view), and posts kCellsLoaded to the grid
// when pictures wait to be taken.
class CTnCellLoader {
 public:
  struct Result {
    std::wstring photo;
    std::unique_ptr<CImg> picture;  // null: no usable cache file
    unsigned generation = 0;
    bool dropped = false;  // not made: too many requests came after it
  };

  CTnCellLoader(HWND grid, int threads) : m_grid(grid) {
    for (int i = 0; i < threads; ++i) {
      auto thread = std::make_unique<CThread>();
      if (!thread->Create([this] { return Run(); })) break;
      thread->Resume();
      m_threads.push_back(std::move(thread));
    }
  }
  ~CTnCellLoader() {
    {
      std::lock_guard<std::mutex> hold(m_lock);
      m_stop = true;
    }
    m_wake.notify_all();
    for (auto& thread : m_threads) thread->Wait(INFINITE);
  }
  bool Running() const { return !m_threads.empty(); }

  void Ask(const std::wstring& photo, const std::wstring& cacheFile, SIZE want, unsigned generation) {
    {
      std::lock_guard<std::mutex> hold(m_lock);
      m_requests.push_back({photo, cacheFile, want, generation});
      while (m_requests.size() > kMaxCellRequests) {
        Result dropped;
        dropped.photo = std::move(m_requests.front().photo);
        dropped.generation = m_requests.front().generation;
        dropped.dropped = true;
        m_results.push_back(std::move(dropped));
        m_requests.pop_front();
      }
    }
    m_wake.notify_one();
  }

  std::vector<Result> Take() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_posted = false;
    std::vector<Result> taken;
    taken.swap(m_results);
    return taken;
  }

 private:
  struct Request {
    std::wstring photo, cacheFile;
    SIZE want;
    unsigned generation;
  };

  DWORD Run() {
    for (;;) {
      Request request;
      {
        std::unique_lock<std::mutex> hold(m_lock);
        m_wake.wait(hold, [&] { return m_stop || !m_requests.empty(); });
        if (m_stop) return 0;
        request = std::move(m_requests.back());
        m_requests.pop_back();
      }
      Result result;
      result.photo = std::move(request.photo);
      result.generation = request.generation;
      // Straight at the cell's size (scaled DCT); a missing file fails at once.
      auto picture = std::make_unique<CImg>();
      SIZE want = request.want;
      if (picture->LoadScaled(request.cacheFile, &want, true, 0, nullptr) && picture->GetWidth() > 0)
        result.picture = std::move(picture);
      bool post = false;
      {
        std::lock_guard<std::mutex> hold(m_lock);
        m_results.push_back(std::move(result));
        post = !m_posted;
        m_posted = true;
      }
      if (post) PostMessageW(m_grid, kCellsLoaded, 0, 0);
    }
  }

  HWND m_grid;
  std::mutex m_lock;
  std::condition_variable m_wake;
  std::deque<Request> m_requests;
  std::vector<Result> m_results;
  bool m_posted = false;
  bool m_stop = false;
  std::vector<std::unique_ptr<CThread>> m_threads;
};
