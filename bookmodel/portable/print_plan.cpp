/*
 * Works out what a print request puts on paper: the spacing of contact-sheet cells, the mapping of
 * an image onto a device and the order of the sheets. The functions share no state. A grid from
 * either grid function goes to ContactCellOrigin with the same w and h it was made for, because
 * the gaps are not stored but derived from them again.
 */
#include "bookmodel/portable/print_plan.h"

#include <algorithm>
#include <cmath>
#include <cstring>

_PRINTJOB PrintJobFromSettings(const uint8_t* data, size_t size) {
  return data && size == _PRINTJOB::kSize ? _PRINTJOB::Read(data) : _PRINTJOB();
}

namespace {

void CellsFor(ContactGrid& g, int w) {
  // Cells take 19/20 of their column's share and leave the rest for gaps: w 1000, margin 50 and 2
  // columns give 900 / 2 * 19 / 20 = 427.5.
  g.cellWidth = (w - 2 * g.margin) / g.columns * 19 / 20;
  g.cellHeight = g.cellWidth * 48 / 64;
}

}  // namespace

ContactGrid StartingContactGrid(int w, int h, int images) {
  ContactGrid g;
  g.margin = std::min(w, h) / 20.0;
  g.columns = 2;
  g.rows = 2;
  CellsFor(g, w);
  if (images <= 2) return g;
  // More columns make lower cells, so the first count whose rows fit the height gives the largest
  // cells. The horizontal gap is assumed between rows too. On 1000 x 1400 with 7 images, 2 columns
  // need 4 rows and 1417.5 units of the 1300 available; 3 columns need 686.25 and are taken. If
  // nothing fits, the last grid tried is returned.
  for (int cols = 2; cols < images; ++cols) {
    g.columns = cols;
    g.rows = std::max(2, (images + cols - 1) / cols);
    CellsFor(g, w);
    double gap = (w - 2 * g.margin - cols * g.cellWidth) / (cols - 1);
    if ((g.rows - 1) * gap + g.rows * g.cellHeight < h - 2 * g.margin) return g;
  }
  return g;
}

ContactGrid ContactGridFor(int w, int h, int columns, int rows) {
  ContactGrid g;
  // The lower bound of 2 also keeps columns - 1 and rows - 1, divisors here and in
  // ContactCellOrigin, above zero.
  g.columns = std::clamp(columns, 2, 40);
  g.rows = std::clamp(rows, 2, 40);
  g.margin = std::min(w, h) / 20.0;
  // The loop below lowers the height alone, so the cells may end up flatter than 64:48.
  CellsFor(g, w);
  while ((h - 2 * g.margin - g.rows * g.cellHeight) / (g.rows - 1) <= 10 && g.cellHeight > 1) g.cellHeight -= 1;
  return g;
}

void ContactCellOrigin(const ContactGrid& g, int w, int h, int column, int row, int* x, int* y) {
  // A step is a cell and a gap, so the first column starts at the margin and the last ends at w
  // minus the margin.
  double stepX = g.cellWidth + (w - 2 * g.margin - g.columns * g.cellWidth) / (g.columns - 1);
  double stepY = g.cellHeight + (h - 2 * g.margin - g.rows * g.cellHeight) / (g.rows - 1);
  *x = int(g.margin + stepX * column + 0.5);
  *y = int(g.margin + stepY * row + 0.5);
}

bool FitImageOnDevice(int iw, int ih, int dw, int dh, PrintMapping* out) {
  if (iw <= 0 || ih <= 0 || dw <= 0 || dh <= 0) return false;
  // The image fitted into the device (enlarging allowed) is fittedWidth wide;
  // the logical window is the device scaled by image width / fitted width.
  double scale = std::min(double(dw) / iw, double(dh) / ih);
  // An image of 200 x 100 on a device of 1000 x 1000 has scale 5, which gives a window of 200 x
  // 200 and the origin (0, 50).
  out->windowWidth = std::max(1, int(std::lround(dw / scale)));
  out->windowHeight = std::max(1, int(std::lround(dh / scale)));
  out->originX = (out->windowWidth - iw) / 2;
  out->originY = (out->windowHeight - ih) / 2;
  return true;
}

int PrintImagePages(const _PRINTJOB& job) { return job.halfPages || job.cover || job.contactSheet ? 1 : 2; }

PrintPlanResult PlanPrintSheets(const _PRINTJOB& job, int spreads, bool rightToLeft, int outer, int inner,
                                int photos, int photosPerSheet, std::vector<PrintSheet>* sheets) {
  sheets->clear();
  if (job.cdImage) return PrintPlanResult::kNothing;
  outer = std::max(outer, 1);
  inner = std::max(inner, 1);
  // Inner copies follow each other directly, outer ones repeat the whole run: sheets A and B come
  // out as A A B B with inner 2, as A B A B with outer 2.
  auto repeat = [&](const PrintSheet& s) {
    for (int i = 0; i < inner; ++i) sheets->push_back(s);
  };
  if (job.contactSheet) {
    if (photos <= 0 || photosPerSheet <= 0) return PrintPlanResult::kNothing;
    for (int o = 0; o < outer; ++o)
      for (int first = 0; first < photos; first += photosPerSheet) repeat({PrintSheet::kContact, 0, 0, first});
    return PrintPlanResult::kSheets;
  }
  if (job.cover) {
    // One front cover per spread number of the range, as the record asks.
    int from = job.firstSpread, to = job.lastSpread;
    if (from < 0 || from > to) from = to = 0;
    // No more covers than the book has spreads: 3..9 with 4 spreads becomes 3..6.
    to = std::min<int>(to, from + std::max(spreads, 1) - 1);
    for (int o = 0; o < outer; ++o)
      for (int s = from; s <= to; ++s) repeat({PrintSheet::kCover});
    return PrintPlanResult::kSheets;
  }
  if (spreads <= 0) return PrintPlanResult::kBadRange;
  auto clampSpread = [&](int s) { return std::clamp(s, 0, spreads - 1); };
  // Page 1 is the spread's left half with left-to-right binding.
  const int leftPage = rightToLeft ? 2 : 1, rightPage = rightToLeft ? 1 : 2;
  for (int o = 0; o < outer; ++o) {
    // A negative or reversed range stands for the single spread lastSpread. pageMask counts only
    // here; with neither bit set no sheet is added and the result is kNothing.
    if (job.firstSpread < 0 || job.firstSpread > job.lastSpread) {
      int s = clampSpread(job.lastSpread);
      if (job.halfPages) {
        if (job.pageMask & 1) repeat({PrintSheet::kPage, s, leftPage});
        if (job.pageMask & 2) repeat({PrintSheet::kPage, s, rightPage});
      } else {
        repeat({PrintSheet::kSpread, s});
      }
      continue;
    }
    // With one inner copy the order becomes blank, left 0, right 0, left 1, so taken in pairs a
    // right page is followed by the next spread's left page.
    if (job.halfPages && job.duplex) repeat({PrintSheet::kBlank});
    for (int s = clampSpread(job.firstSpread); s <= clampSpread(job.lastSpread); ++s) {
      if (job.halfPages) {
        repeat({PrintSheet::kPage, s, leftPage});
        repeat({PrintSheet::kPage, s, rightPage});
      } else {
        repeat({PrintSheet::kSpread, s});
      }
    }
  }
  return sheets->empty() ? PrintPlanResult::kNothing : PrintPlanResult::kSheets;
}
