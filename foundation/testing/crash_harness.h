// Ending a program in the middle of its work, for the tests that prove that
// nothing is lost when a program dies.
//
// The test program starts itself again as a child that runs one operation
// (a disabled test that only runs in the child). The parent ends the child
// either after a delay counted from the moment the operation starts, or at a
// chosen point: the child counts every write, copy, rename and delete that
// passes the foundation's seams (the write call and the user-file steps of
// foundation/user_files.h), before and after each, and dies at the point the
// parent names. A first run to completion measures the operation's length
// and counts its points, so that the moments can be spread over it.
#pragma once

#include <windows.h>

#include <climits>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace bwtest {

// Child side.
// The operation this program was started for, or empty in a normal run.
std::wstring CrashChildOperation();
// The folder the parent prepared for the operation.
std::wstring CrashChildFolder();
// One write, copy, rename or delete about to happen (or just done): the
// child dies here when this is the point the parent chose.
void CrashPoint();
// The operation starts now: routes the foundation's seams through
// CrashPoint (before and after each step) and tells the parent.
void CrashChildStarted();
// The operation ended by itself with `result` (what the user is told: 1
// done, 0 failed): leaves it and the count of points for the parent.
void CrashChildFinished(int result);

// Parent side.
struct CrashRun {
  bool started = false;   // the child reached CrashChildStarted
  bool finished = false;  // the child reached CrashChildFinished
  int points = 0;         // points passed (finished runs only)
  int result = -1;        // the operation's result (finished runs only)
  DWORD millis = 0;       // the operation's length (finished runs), else to the child's end
  DWORD exitCode = 0;
  std::wstring output;    // what the child printed (for failure messages)
};
struct CrashPlan {
  std::wstring operation;
  std::wstring folder;
  int dieAtPoint = 0;  // 1-based; 0: no point kills
  int killAfterMs = -1;  // TerminateProcess this long after the start; -1: never
};
// Runs this test program again with `filter` (a disabled test) as the child.
CrashRun RunCrashChild(const std::wstring& filter, const CrashPlan& plan, DWORD timeoutMs = 120000);

// `wanted` moments spread evenly over 1..count (all of them when fewer).
std::vector<int> SpreadPoints(int count, int wanted);

// A step of the caller's own outside the foundation's seams (a settings
// write), taken as one of them: a point before and after in a child, and the
// step a FailingStep may fail (then not made). Returns whether it was made.
bool OwnStep(const std::function<bool()>& step);

class MessageRecorder;
// A message box among those recorded tells of a failure: one that the
// operation does not show when it succeeds (`success`, its texts then).
bool ToldFailure(const MessageRecorder& messages, const std::vector<std::wstring>& success);

// In-process faults for its lifetime: the `point`-th write, copy, rename or
// delete through the foundation's seams fails (is not made, the disk is
// full) and every other one is made; 0 fails none. One per process at a time.
class FailingStep {
 public:
  explicit FailingStep(int point);
  ~FailingStep();
  FailingStep(const FailingStep&) = delete;
  FailingStep& operator=(const FailingStep&) = delete;
  int Passed() const;          // steps seen so far
  bool Failed() const { return point_ > 0 && Passed() >= point_; }
  // The operation starts now: steps are counted from here, as in a child
  // (those before, such as a program's start, are not the operation's).
  static void CountFromHere();

 private:
  int point_;
};

// One row of a crash table: an operation, and how the table reads and judges
// what it leaves.
constexpr int kEveryPoint = INT_MAX;  // deaths at every point, not spread
struct CrashTableRow {
  std::wstring operation;    // the child's operation; every failure names it
  std::wstring childFilter;  // the disabled test that runs it as the child
  // Moments: kills after delays spread over its length, deaths at points
  // spread over their count, in-process failures of steps spread over theirs.
  int kills = 0, deaths = 0, failures = 0;
  // The fewest writes, copies, renames and deletes through the seams a run
  // to the end passes, counted from the row's fixture: a step that leaves
  // the seams (or an operation that does less) falls below it.
  int steps = 0;
  // Makes a fresh folder as it is before the operation.
  std::function<void(const std::wstring& dir)> setUp;
  // Runs the operation in this process; returns what the user is told:
  // 1 done, 0 failed (a message box may tell more).
  std::function<int(const std::wstring& dir)> run;
  // The first folder after its set-up.
  std::function<void(const std::wstring& dir)> before;
  // The same folder after a run to the end: how it falls short of the
  // change the operation makes (a book more, a shelf less...), empty when
  // the change is there. An operation that does nothing fails its row.
  std::function<std::string(const std::wstring& dir)> after;
  // What is found after an end at `where`; `told`: an in-process failure
  // the user was told of. Returns how the folder differs from what a run to
  // the end makes, empty when it does not. A told failure may leave the
  // operation undone, never a part of the user's data torn.
  std::function<std::string(const std::wstring& dir, const std::string& where, bool told)> check;
};
// A run to the end in a child (the length and the points; it must succeed,
// make its change and pass at least the row's steps), then the kills, the
// deaths and the in-process failures, each on a fresh folder and checked; a
// failure reported as done must leave what a run to the end makes.
void RunCrashTableRow(const CrashTableRow& row);
// A row's operation as a test name.
std::string CrashRowTestName(const std::wstring& operation);

}  // namespace bwtest
