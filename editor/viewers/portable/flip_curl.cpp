/*
 * Draws one frame of a page turn into a bottom-up pixel buffer. DrawFrame lays down the two flat
 * halves, splits the queued sheets at progress 0.5 into those leaving one half and those arriving
 * on the other, and hands each group to a Painter. The painter turns progress into an angle, gets
 * a column table from ComputeCurl and copies image columns along the curve, lit by ShadeOf. Two
 * passes per group settle which page hides which, so the order within a group matters. The spine
 * line goes on last, over the pages.
 */
#include "editor/viewers/portable/flip_curl.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace flipcurl {

namespace {

// The values rounded in this namespace are never negative, so adding a half and cutting off the
// fraction gives the nearest integer.
int Round(double v) { return int(std::trunc(v + 0.5)); }

constexpr Bgr kWhite{255, 255, 255};
constexpr Bgr kSpine{64, 64, 64};

// Does no bounds check: callers clip x and r to the capture first. Row r counts from the bottom.
void Put(const BgrPixels& capture, int x, int r, Bgr c) {
  uint8_t* p = capture.Row(r) + 3 * x;
  p[0] = c.b;
  p[1] = c.g;
  p[2] = c.r;
}

// One half of the spread lying flat: capture columns left + x for x in
// [from, to), stretched from the image by nearest neighbour. Row by row,
// with the source columns worked out once: it is most of every frame.
void DrawHalf(const Scene& s, const BgrPixels& capture, int left, int from, int to, const BgrPixels* image) {
  bool has = image && image->row0 && image->width > 0 && image->height > 0;
  // Clips to the capture before any pointer is formed, so left + from is never negative even when
  // the spread starts left of the window.
  from = std::max(from, -left);
  to = std::min(to, capture.width - left);
  if (from >= to) return;
  std::vector<int> sourceOffset(size_t(to - from));
  if (has)
    for (int x = from; x < to; ++x)
      sourceOffset[size_t(x - from)] = 3 * std::clamp(int(int64_t(x) * image->width / s.w), 0, image->width - 1);
  for (int y = 0; y < s.h && y < capture.height; ++y) {
    uint8_t* out = capture.Row(y) + 3 * (left + from);
    if (!has) {
      std::fill(out, out + 3 * size_t(to - from), uint8_t{255});
      continue;
    }
    // The image is stored top row first while y counts from the bottom, hence the flip: with s.h
    // 100 and an image 50 high, y = 0 reads image row 49.
    const uint8_t* in = image->Row(std::clamp(int(int64_t(s.h - 1 - y) * image->height / s.h), 0, image->height - 1));
    for (int offset : sourceOffset) {
      const uint8_t* p = in + offset;
      out[0] = p[0];
      out[1] = p[1];
      out[2] = p[2];
      out += 3;
    }
  }
}

// How a column of a curled page is lit: a value added on the right half, a
// factor on the left.
struct ColumnShade {
  bool add;
  int v;
  double f;
};

// On the right half the added light peaks at slope 0.6, where x is 1 and 64 is added; a flat
// column (slope 0) gets 64 * 0.4^1.5, about 16, and steeper ones fade again through 1 / x. On the
// left half slopes are zero or negative, so the factor is 1 for a flat column, about 0.29 at slope
// -1, and nears 0 as the page steepens.
ColumnShade ShadeOf(const Curl& curl, int index) {
  double slope = curl.slope[index];
  if (curl.sigma > 0) {
    double x = slope + 0.4;
    double y = x <= 1 ? x : 1 / x;
    return {true, Round(64.0 * std::pow(std::max(y, 0.0), 1.5)), 0};
  }
  double y = slope <= 1 ? slope : 1 / slope;
  return {false, 0, std::max(0.0, 1.0 + std::sin(std::atan(y)))};
}

Bgr Lit(const ColumnShade& shade, Bgr c) {
  if (shade.add) {
    auto add = [v = shade.v](uint8_t ch) { return uint8_t(std::min(255, ch + v)); };
    return {add(c.b), add(c.g), add(c.r)};
  }
  auto mul = [f = shade.f](uint8_t ch) { return uint8_t(std::min(255, Round(ch * f))); };
  return {mul(c.b), mul(c.g), mul(c.r)};
}

struct PageToDraw {
  int index;
  double progress;
  int pageId;  // the page it shows: colour and spread rectangle
  const BgrPixels* image;
};

class Painter {
 public:
  Painter(const Scene& s, const BgrPixels& capture, Outline* region)
      : s_(s), capture_(capture), region_(region) {}

  // Pass 1 in the given order (outermost page first: later pages show only
  // beyond it), pass 2 back again (lower parts, the most lifted in front).
  void DrawGroup(const std::vector<PageToDraw>& pages) {
    bool first = true;
    int prevN = 0, prevLeft = 0;
    std::vector<Curl> curls;
    for (const PageToDraw& page : pages) curls.push_back(ComputeCurl(s_.w, s_.lift, PageAngle(page.progress, s_.screenDirection)));
    for (size_t k = 0; k < pages.size(); ++k) {
      const Curl& curl = curls[k];
      int left = s_.rectLeft(pages[k].pageId);
      // Converts the previous page's tip into this page's own column count, as the two spreads may
      // start at different x. With sigma 1, prevN 300, prevLeft 12 and left 10, columns up to 302
      // are hidden and drawing starts at 303.
      int beyond = first ? 0 : prevN + curl.sigma * (prevLeft - left);
      DrawColumns(pages[k], curl, left, beyond, true);
      AddRegion(curl, left);
      first = false;
      prevN = curl.n;
      prevLeft = left;
      drewAny_ = true;
      lastLeft_ = left;
    }
    for (size_t k = pages.size(); k-- > 0;) DrawColumns(pages[k], curls[k], s_.rectLeft(pages[k].pageId), 0, false);
  }

  bool DrewAny() const { return drewAny_; }
  int LastLeft() const { return lastLeft_; }

 private:
  void DrawColumns(const PageToDraw& page, const Curl& curl, int left, int beyond, bool upper) {
    Bgr colour = s_.pageColour(page.pageId);
    int srcWidth = page.image && page.image->row0 ? page.image->width : 0;
    int srcHeight = srcWidth ? page.image->height : 0;
    // Source row of every page row, worked out once for all columns.
    sourceRows_.resize(srcWidth ? size_t(s_.h) : 0);
    for (size_t i = 0; i < sourceRows_.size(); ++i)
      sourceRows_[i] = page.image->Row(std::clamp(int(int64_t(i) * srcHeight / s_.h), 0, srcHeight - 1));
    for (int j = 1; j <= curl.n; ++j) {
      int idx = j - 1;
      int d = curl.rise[idx], e = curl.ellipse[idx];
      if (d < 0 || d > e || j <= beyond) continue;
      int x = left + s_.w / 2 + curl.sigma * j;
      if (x < 0 || x >= capture_.width) continue;
      int sx = srcWidth ? SourceColumn(curl, idx, srcWidth) : 0;
      // The ellipse row e divides each column: the upper pass paints from e to the page's top, the
      // lower pass from the bottom edge d up to e. Together they cover the column once, without
      // overlap.
      int r0 = upper ? e : d;
      int r1 = upper ? std::min(s_.H, d + s_.h) : std::min(s_.H, e);
      r1 = std::min(r1, capture_.height);
      bool edge = j == curl.n;
      const ColumnShade shade = ShadeOf(curl, idx);
      for (int r = std::max(r0, 0); r < r1; ++r) {
        // Turns the capture row into a page row counted from the top: r == d gives the bottom row
        // h - 1, and the loop ends once r passes the page's top.
        int i = s_.h - 1 - (r - d);
        if (i < 0 || i > s_.h - 1) break;
        Bgr c;
        if (edge || r == d)
          c = colour;
        else if (srcWidth)
          c = {sourceRows_[i][3 * sx], sourceRows_[i][3 * sx + 1], sourceRows_[i][3 * sx + 2]};
        else
          c = kWhite;
        Put(capture_, x, r, edge ? c : Lit(shade, c));
      }
    }
  }

  void AddRegion(const Curl& curl, int left) {
    if (!region_) return;
    region_->emplace_back();
    std::vector<geometry::Rect>& rects = region_->back();
    // Runs of neighbouring columns with the same rise make one rectangle.
    int j = 1;
    while (j <= curl.n) {
      int d = curl.rise[j - 1];
      if (d > curl.ellipse[j - 1]) {
        ++j;
        continue;
      }
      // Extends the run while the next column has the same rise and is drawable; rise[end] is
      // column end + 1, so the length test must come first.
      int end = j;
      while (end + 1 <= curl.n && curl.rise[end] == d && curl.rise[end] <= curl.ellipse[end]) ++end;
      // On the left half columns run towards smaller x, so the two ends are sorted; the + 1 makes
      // the right side exclusive.
      int xa = left + s_.w / 2 + curl.sigma * j, xb = left + s_.w / 2 + curl.sigma * end;
      rects.push_back({std::min(xa, xb), s_.H - s_.h - d, std::max(xa, xb) + 1, s_.H - d});
      j = end + 1;
    }
  }

  const Scene& s_;
  const BgrPixels& capture_;
  Outline* region_;
  bool drewAny_ = false;
  int lastLeft_ = 0;
  std::vector<const uint8_t*> sourceRows_;
};

}  // namespace

double PageAngle(double progress, int screenDirection) {
  double p = std::clamp(progress, 0.0, 1.0);
  return screenDirection >= 0 ? kPi * p : kPi * (1.0 - p);
}

Curl ComputeCurl(int w, int lift, double theta) {
  Curl curl;
  if (w <= 0) return curl;
  lift = std::max(lift, 1);
  double k = double(w) / lift;
  curl.sigma = theta < kPi / 2 ? 1 : -1;
  double K = curl.sigma > 0 ? 15000.0 : 1500.0;
  double t = std::tan(theta);
  double s = std::sqrt(k * k * t * t + 4.0);
  if (!std::isfinite(s)) return curl;  // upright: no columns
  curl.n = std::max(0, Round(w / s));
  double L = K * 2.0 * w / s;
  // This scale makes the bottom edge end on the ellipse: at the unrounded tip j = w / s, u equals
  // j * sqrt(2K - 1), so the rise there is j * |tan(theta)|.
  double c = t / std::sqrt(2.0 * K - 1.0);
  double arc = 0;
  for (int j = 1; j <= curl.n; ++j) {
    double u = std::sqrt(std::max(0.0, (L - j) * j));
    double slope = u > 0 ? (L / 2 - j) * c / u : 0.0;
    arc += std::sqrt(1.0 + slope * slope);
    curl.rise.push_back(Round(std::fabs(c) * u));
    // An odd width leaves the last column a hair outside the ellipse.
    curl.ellipse.push_back(Round(std::sqrt(std::max(0.0, double(w) * w - 4.0 * j * j)) / k));
    curl.slope.push_back(slope);
    curl.arcFraction.push_back(arc);
  }
  // Only now is the whole arc length known, so the running sums become fractions here. They grow
  // to 1 at the tip, which makes SourceColumn reach the image's outer edge.
  for (double& a : curl.arcFraction) a = arc > 0 ? a / arc : 0;
  return curl;
}

int SourceColumn(const Curl& curl, int index, int srcWidth) {
  // Counts from the image's middle: a 1000-pixel image at fraction 1 gives 500 + 500, which the
  // clamp below brings back to column 999.
  int offset = Round(curl.arcFraction[index] * srcWidth / 2.0);
  if (curl.sigma > 0) return std::min(srcWidth / 2 + offset, srcWidth - 1);
  return std::max(srcWidth / 2 - offset, 0);
}

Bgr Shade(const Curl& curl, int index, Bgr c) { return Lit(ShadeOf(curl, index), c); }

void DrawFrame(const Scene& s, const BgrPixels& capture, Outline* region) {
  if (s.w <= 0 || s.h <= 0 || !capture.row0 || !s.rectLeft || !s.pageColour) return;
  int count = int(s.entries.size());
  int last = -1, split = count;
  // The scans count on progress falling along the queue: last is the final sheet that has landed,
  // split the first one still short of halfway. With 1.0, 0.7, 0.3 they are 0 and 2.
  for (int i = 0; i < count; ++i)
    if (s.entries[i].progress >= 1.0) last = i;
  for (int i = 0; i < count; ++i)
    if (s.entries[i].progress < 0.5) {
      split = i;
      break;
    }
  // The half the pages travel to shows the page that landed last; the other
  // half what the last page will uncover.
  bool toLeft = s.screenDirection >= 0;
  int landedId = last >= 0 ? s.entries[last].pageId : s.basePageId;
  const BgrPixels* landed = last >= 0 ? s.entries[last].image : s.baseImage;
  int endId = count ? s.entries.back().pageId : s.basePageId;
  const BgrPixels* end = count ? s.entries.back().image : s.baseImage;
  int half = s.w / 2;
  if (toLeft) {
    DrawHalf(s, capture, s.rectLeft(landedId), 0, half, landed);
    DrawHalf(s, capture, s.rectLeft(endId), half, s.w, end);
  } else {
    DrawHalf(s, capture, s.rectLeft(endId), 0, half, end);
    DrawHalf(s, capture, s.rectLeft(landedId), half, s.w, landed);
  }

  auto leavingPage = [&](int i) {
    // A leaving page still shows its front, which is the spread before it: the base spread for the
    // first sheet, otherwise the previous entry.
    const Sheet& shows = i == 0 ? Sheet{0, s.basePageId, s.baseImage} : s.entries[i - 1];
    return PageToDraw{i, s.entries[i].progress, shows.pageId, shows.image};
  };
  auto arrivingPage = [&](int i) { return PageToDraw{i, s.entries[i].progress, s.entries[i].pageId, s.entries[i].image}; };
  std::vector<PageToDraw> leaving, arriving;
  bool leavingOnRight = toLeft;
  for (int i = split; i < count; ++i) {
    double p = s.entries[i].progress;
    if (p == 0.5 || (p < 0 && leavingOnRight)) continue;
    leaving.push_back(leavingPage(i));
  }
  // Runs backwards so that this list, like the leaving one, starts with the most lifted page. Each
  // later page then reaches further out, as DrawGroup's hidden-column count needs.
  for (int i = split - 1; i >= std::max(last, 0); --i) {
    double p = s.entries[i].progress;
    if (p == 0.5 || p > 1) continue;
    arriving.push_back(arrivingPage(i));
  }
  Painter painter(s, capture, region);
  // Either way the group over the right half is drawn first and the left one second; the outline
  // lists follow the same order, and LastLeft comes from the last page drawn.
  if (leavingOnRight) {
    painter.DrawGroup(leaving);
    painter.DrawGroup(arriving);
  } else {
    painter.DrawGroup(arriving);
    painter.DrawGroup(leaving);
  }
  if (!painter.DrewAny()) return;
  // Drawn after both groups so no page column covers it, and placed by the spread of the last page
  // drawn.
  int spine = painter.LastLeft() + half;
  if (spine < 0 || spine >= capture.width) return;
  for (int r = 0; r < s.h && r < capture.height; ++r) Put(capture, spine, r, kSpine);
}

}  // namespace flipcurl
