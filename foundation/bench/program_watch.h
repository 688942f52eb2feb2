// What the benchmarks that start one of our programs and watch it from
// outside share: the program's own step times (its
// NoteStep lines, foundation/step_times.h), whether a window answers, and
// the process's peak memory.
#pragma once

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "foundation/bench/bench_common.h"
#include "foundation/paths.h"

namespace bench {

// The window took a message within `ms`: its thread is back in its loop.
inline bool AnswersWithin(HWND window, UINT ms) {
  DWORD_PTR result = 0;
  return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, ms, &result) != 0;
}

inline double PeakMb(HANDLE process) {
  PROCESS_MEMORY_COUNTERS counters = {sizeof counters};
  if (!GetProcessMemoryInfo(process, &counters, sizeof counters)) return 0;
  return double(std::max(counters.PeakPagefileUsage, counters.PeakWorkingSetSize)) / 1048576.0;
}

// The step times of the programs this process starts (they inherit the
// variable): one file, read and emptied after each run.
class StepTimes {
 public:
  StepTimes() {
    MakeTempFileName(path_, L".steps");
    SetEnvironmentVariableW(L"BW_STEP_TIMES", path_.c_str());
  }
  ~StepTimes() {
    SetEnvironmentVariableW(L"BW_STEP_TIMES", nullptr);
    DeleteFileW(path_.c_str());
  }
  StepTimes(const StepTimes&) = delete;
  StepTimes& operator=(const StepTimes&) = delete;

  // The steps noted since the last Take, in order, and an empty file.
  std::vector<std::pair<std::string, double>> Take() {
    std::vector<std::pair<std::string, double>> steps = Read();
    DeleteFileW(path_.c_str());
    return steps;
  }
  // Whether `step` was noted since the last Take.
  bool Has(const std::string& step) const {
    for (const auto& noted : Read())
      if (noted.first == step) return true;
    return false;
  }

 private:
  std::vector<std::pair<std::string, double>> Read() const {
    std::vector<std::pair<std::string, double>> steps;
    if (FILE* f = _wfopen(path_.c_str(), L"r")) {
      char line[256];
      while (fgets(line, sizeof line, f)) {
        char* rest = nullptr;
        const double at = strtod(line, &rest);
        if (rest == line || *rest != ' ') continue;
        std::string name = rest + 1;
        while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
        steps.emplace_back(name, at);
      }
      fclose(f);
    }
    return steps;
  }

  std::wstring path_;
};

// Each step's time after a moment of the run (the start, the Close), over
// all runs, in the order the steps first came.
class StepTable {
 public:
  void Add(const std::string& step, double ms) {
    auto it = std::find_if(rows_.begin(), rows_.end(), [&](const Row& r) { return r.step == step; });
    if (it == rows_.end()) it = rows_.insert(rows_.end(), Row{step, {}});
    it->times.push_back(ms);
  }
  // Steps noted at or after `from` (all before `until`), timed from `from`.
  void AddSince(const std::vector<std::pair<std::string, double>>& steps, double from, double until = 1e300) {
    for (const auto& [step, at] : steps)
      if (at >= from && at < until) Add(step, at - from);
  }
  void Print(const char* title) const {
    std::printf("%s\n", title);
    for (const Row& r : rows_) {
      const Stats s = Summarise(r.times);
      std::printf("  %-28s median %7.0f ms, max %7.0f ms (%zu)\n", r.step.c_str(), s.median, s.max, s.count);
    }
  }

 private:
  struct Row {
    std::string step;
    std::vector<double> times;
  };
  std::vector<Row> rows_;
};

// "median 9, p95 11, max 14" in whole milliseconds (or whatever `v` holds).
inline std::string Whole(const std::vector<double>& v) {
  if (v.empty()) return "none";
  const Stats s = Summarise(v);
  char text[128];
  std::snprintf(text, sizeof text, "median %.0f, p95 %.0f, max %.0f", s.median, s.p95, s.max);
  return text;
}

}  // namespace bench
