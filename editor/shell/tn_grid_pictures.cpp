// The thumbnail browser grid's pictures: each photo's picture at the grid's
// size, asked of the loader threads (or made by the frame's own loader),
// kept within a memory budget, the least recently used going first, and
// read ahead for the rows next to the visible ones.
#include "editor/shell/tn_dlg.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "bookmodel/book.h"
#include "editor/shell/tn_cell_loader.h"
#include "foundation/img.h"
#include "foundation/paths.h"
#include "foundation/processes.h"

namespace {

constexpr DWORD kReadAheadBudgetMs = 8;
// The grid's pictures in memory, whatever the book's size.
constexpr size_t kCellBudgetBytes = size_t(48) << 20;

bool IsFile(const std::wstring& path) { return !path.empty() && PathExists(path) == kPathFile; }

}  // namespace

void CTnList::ForgetCellPictures() {
  m_cellIndex.clear();
  m_cells.clear();
  m_nCellBytes = 0;
  // Pictures still coming are of the old size.
  ++m_nGeneration;
  m_asked.clear();
  m_noFile.clear();
}

const CImg* CTnList::CellPicture(CFrame& frame, bool mayLoad, bool* waiting) {
  if (waiting) *waiting = false;
  auto found = m_cellIndex.find(frame.m_strPhotoPath);
  if (found != m_cellIndex.end()) {
    m_cells.splice(m_cells.begin(), m_cells, found->second);
    return m_cells.front().picture.get();
  }
  if (frame.m_strPhotoPath.empty()) return nullptr;
  const bool photo = GetMediaKind(frame.m_strPhotoPath) == kMediaNone;
  // A photo's picture comes from its cache file through the loader: asking
  // costs the window's thread nothing (under Wine every look at a file costs
  // about a millisecond, a decode several). One found without a file waits
  // for the workers while they run.
  if (photo && !frame.m_strCacheJpg.empty() && hwnd()) {
    if (!m_loader) {
      SYSTEM_INFO system = {};
      GetSystemInfo(&system);
      m_loader = std::make_unique<CTnCellLoader>(hwnd(), std::clamp(int(system.dwNumberOfProcessors) / 2, 1, 4));
    }
    if (m_loader->Running()) {
      if (waiting) *waiting = true;
      if (!mayLoad || m_asked.count(frame.m_strPhotoPath)) return nullptr;
      if (!m_noFile.count(frame.m_strPhotoPath)) {
        m_asked.insert(frame.m_strPhotoPath);
        m_loader->Ask(frame.m_strPhotoPath, frame.m_strCacheJpg, SIZE{m_grid.size, m_grid.pictureHeight},
                      m_nGeneration);
        return nullptr;
      }
      if (m_dialog.WorkersFill()) {
        m_dialog.WantPhoto(frame.m_strPhotoPath);
        return nullptr;
      }
      // No workers: the frame's own loader makes it below.
      if (waiting) *waiting = false;
    }
  }
  if (!mayLoad) {
    if (waiting) *waiting = true;
    return nullptr;
  }
  // A media file's picture (or a photo's without workers) from the frame's
  // own loader, which makes the cache file.
  auto picture = std::make_unique<CImg>();
  SIZE want = {m_grid.size, m_grid.pictureHeight};
  bool loaded = !photo && IsFile(frame.m_strCacheJpg) && picture->LoadScaled(frame.m_strCacheJpg, &want, true, 0, nullptr);
  if (!loaded) {
    if (m_dialog.WorkersFill() && photo) {
      if (waiting) *waiting = true;
      return nullptr;
    }
    CImg* thumbnail = frame.GetThumbnail();
    if (!thumbnail || thumbnail->IsNull() || thumbnail->GetWidth() <= 0) return nullptr;
    picture.reset(DuplicateImage(thumbnail));
    SIZE size = {thumbnail->GetWidth(), thumbnail->GetHeight()};
    ScaleToFit(&size, m_grid.size, m_grid.pictureHeight, false);
    loaded = picture && size.cx > 0 && size.cy > 0 && picture->Resample(size, 0);
  }
  if (!loaded || picture->GetWidth() <= 0) return nullptr;
  return KeepCellPicture(frame.m_strPhotoPath, std::move(picture));
}

const CImg* CTnList::KeepCellPicture(const std::wstring& photo, std::unique_ptr<CImg> picture) {
  if (auto found = m_cellIndex.find(photo); found != m_cellIndex.end()) {
    m_nCellBytes -= found->second->bytes;
    m_cells.erase(found->second);
    m_cellIndex.erase(found);
  }
  Cell cell;
  cell.photo = photo;
  cell.bytes = size_t(std::abs(picture->GetPitch())) * size_t(picture->GetHeight()) + 256;
  cell.picture = std::move(picture);
  m_nCellBytes += cell.bytes;
  m_cells.push_front(std::move(cell));
  m_cellIndex[m_cells.front().photo] = m_cells.begin();
  // The cells on screen were used last: the oldest ones go.
  while (m_nCellBytes > kCellBudgetBytes && m_cells.size() > 1) {
    m_nCellBytes -= m_cells.back().bytes;
    m_cellIndex.erase(m_cells.back().photo);
    m_cells.pop_back();
  }
  return m_cells.front().picture.get();
}

void CTnList::TakeLoaded() {
  if (!m_loader) return;
  for (CTnCellLoader::Result& result : m_loader->Take()) {
    if (result.generation != m_nGeneration) continue;
    m_asked.erase(result.photo);
    if (result.dropped) {
      m_bRetryCut = true;  // asked again if still in view
    } else if (result.picture) {
      KeepCellPicture(result.photo, std::move(result.picture));
    } else {
      m_noFile.insert(result.photo);
    }
  }
}

void CTnList::AskVisible() {
  RECT client;
  GetClientRect(hwnd(), &client);
  if (client.bottom <= 0) return;
  const int columns = GridColumns(client.right, m_grid), count = Count();
  const int firstRow = m_nScroll / m_grid.cellHeight, lastRow = (m_nScroll + client.bottom - 1) / m_grid.cellHeight;
  // Asked bottom first: the loader takes the newest request first.
  for (int row = lastRow; row >= firstRow; --row)
    for (int column = columns - 1; column >= 0; --column) {
      const int index = row * columns + column;
      if (index >= count) continue;
      if (CFrame* frame = m_book.GetImageFrame(index)) CellPicture(*frame, true, nullptr);
    }
}

bool CTnList::RetryPending() {
  if (m_pending.empty()) return false;
  if (!m_backDC || !m_bBackValid || m_nBackScroll != m_nScroll) {
    Redraw();
    return true;
  }
  // Photos found without a file are asked for again only once the workers
  // have made files since (or a request was dropped).
  const bool filling = m_dialog.WorkersFill();
  const long made = m_dialog.WorkersMade();
  if (filling && made == m_nWorkersMade && !m_bRetryCut) return true;
  m_nWorkersMade = made;
  m_bRetryCut = false;
  m_noFile.clear();
  std::vector<int> waiting = m_pending;
  for (int index : waiting)
    if (CFrame* frame = m_book.GetImageFrame(index)) CellPicture(*frame, true, nullptr);
  DrawArrived();
  return !m_pending.empty();
}

bool CTnList::ReadAhead() {
  // While the workers fill the cache most rows ahead have no file yet, and
  // looking costs the window's thread more than it saves.
  if (m_dialog.WorkersFill()) return false;
  RECT client;
  GetClientRect(hwnd(), &client);
  const int columns = GridColumns(client.right, m_grid), count = Count();
  const int firstRow = m_nScroll / m_grid.cellHeight, lastRow = (m_nScroll + client.bottom) / m_grid.cellHeight;
  const DWORD deadline = GetTickCount() + kReadAheadBudgetMs;
  // Two rows below, then one above: where the next steps go.
  for (int row : {lastRow + 1, lastRow + 2, firstRow - 1}) {
    for (int column = 0; row >= 0 && column < columns; ++column) {
      const int index = row * columns + column;
      if (index >= count) break;
      CFrame* frame = m_book.GetImageFrame(index);
      if (!frame || m_cellIndex.count(frame->m_strPhotoPath)) continue;
      if (GetTickCount() >= deadline) return true;
      CellPicture(*frame, true, nullptr);
    }
  }
  return false;
}
