// Finding photos by file-name text, a shooting-date range and the text of
// their captions (the side information file).
#pragma once

#include <string>

struct PhotoQuery {
  std::wstring name;     // part of the file name, any case
  std::wstring from;     // first shooting day "YYYY-MM-DD", empty: open
  std::wstring to;       // last shooting day, empty: open
  std::wstring caption;  // part of the caption text, any case
  bool IsEmpty() const { return name.empty() && from.empty() && to.empty() && caption.empty(); }
};

// A day as the query compares it: "2024/5/31", "2024-05-31" or "2024:05:31"
// (with a time or not) reads "2024-05-31"; empty when it is no date.
std::wstring NormalizeDay(const std::wstring& text);
// Whether a photo matches every field given; `shootingDate` is the photo's
// date text ("YYYY-MM-DD hh:mm:ss"). The caption is read only when asked
// for, through `caption`.
template <class CaptionFn>
bool PhotoMatches(const PhotoQuery& q, const std::wstring& fileName, const std::wstring& shootingDate,
                  CaptionFn caption);
bool ContainsNoCase(const std::wstring& text, const std::wstring& part);

template <class CaptionFn>
bool PhotoMatches(const PhotoQuery& q, const std::wstring& fileName, const std::wstring& shootingDate,
                  CaptionFn caption) {
  if (!q.name.empty() && !ContainsNoCase(fileName, q.name)) return false;
  if (!q.from.empty() || !q.to.empty()) {
    const std::wstring day = NormalizeDay(shootingDate);
    if (day.empty() || (!q.from.empty() && day < q.from) || (!q.to.empty() && day > q.to)) return false;
  }
  return q.caption.empty() || ContainsNoCase(caption(), q.caption);
}
