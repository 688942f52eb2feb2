/*
 * Tests that an operation on files survives being cut short at any chosen moment. The parent
 * starts its own program again as a child, passes the plan in environment variables and reads back
 * a report file. In the child, hooks on writes and file steps count points and end the process at
 * the chosen one. In the parent, other hooks make one chosen step fail while the operation goes
 * on. RunCrashTableRow ties these together: a complete run first, whose length and points then
 * place the kills and deaths, and last the failures. The counters and hooks are global, so only
 * one such run can be active in a process.
 */
#include "foundation/testing/crash_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <string>

#include "foundation/paths.h"
#include "foundation/testing/fake_program.h"
#include "foundation/testing/test_support.h"
#include "foundation/user_files.h"

namespace bwtest {

namespace {

// Two exit codes tell a child that ended itself at a point from one the parent killed.
constexpr UINT kDiedAtPoint = 86;
constexpr UINT kKilled = 87;

std::atomic<int> g_points{0};
// -1 outside a child makes CrashPoint do nothing. In a child 0 only counts, since the first point
// is number 1.
int g_dieAt = -1;
DWORD g_started = 0;

// One point lies before the write and one after it, so a child can die with the data not yet
// handed over or just handed over.
BOOL WINAPI PointWrite(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED overlapped) {
  CrashPoint();
  BOOL ok = WriteFile(file, data, size, written, overlapped);
  CrashPoint();
  return ok;
}

bool PointStep(FileStep, bool) {
  CrashPoint();
  return true;
}

std::atomic<int> g_failPassed{0};
int g_failAt = 0;

// The counter is raised before the comparison, so exactly one step fails and those after it
// succeed. With g_failAt at 0 none does.
bool FailHere() { return ++g_failPassed == g_failAt; }

BOOL WINAPI FailingWrite(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED overlapped) {
  if (FailHere()) {
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
  }
  return WriteFile(file, data, size, written, overlapped);
}

// The call after a step (`done`) passes without being counted, so a step counts once here but
// twice in a child.
bool FailingFileStep(FileStep, bool done) { return done || !FailHere(); }

std::wstring ReadText(const std::wstring& path) {
  std::string bytes = ReadBytes(path);
  // Only the last 4000 bytes are kept, as the end of the output shows where the child stopped.
  if (bytes.size() > 4000) bytes = bytes.substr(bytes.size() - 4000);
  return std::wstring(bytes.begin(), bytes.end());
}

// This program's environment less GoogleTest's own settings (the child runs
// exactly its filter, unsharded), with the plan added.
std::wstring ChildEnvironment(const std::vector<std::pair<std::wstring, std::wstring>>& add) {
  std::wstring block;
  wchar_t* env = GetEnvironmentStringsW();
  // The block is a row of zero-terminated strings closed by an empty one. Inherited BW_CRASH_
  // variables are dropped so that the new plan has no duplicates.
  for (const wchar_t* p = env; *p; p += wcslen(p) + 1) {
    if (_wcsnicmp(p, L"GTEST_", 6) == 0 || _wcsnicmp(p, L"BW_CRASH_", 9) == 0) continue;
    block += p;
    block += L'\0';
  }
  FreeEnvironmentStringsW(env);
  for (const auto& [name, value] : add) block += name + L"=" + value + L'\0';
  block += L'\0';
  return block;
}

}  // namespace

std::wstring CrashChildOperation() { return EnvText(L"BW_CRASH_OP"); }
std::wstring CrashChildFolder() { return EnvText(L"BW_CRASH_DIR"); }

void CrashPoint() {
  if (g_dieAt < 0) return;
  // TerminateProcess runs no destructors and flushes no C++ streams, so the files stay as they
  // were at this point.
  if (++g_points == g_dieAt) TerminateProcess(GetCurrentProcess(), kDiedAtPoint);
}

// The hooks are in place before the event is set: the parent measures its kill delay from the
// event, and from then on every step counts.
void CrashChildStarted() {
  g_dieAt = _wtoi(EnvText(L"BW_CRASH_DIE_AT").c_str());
  g_started = GetTickCount();
  SetWriteFileFunctionForTesting(PointWrite);
  SetFileStepHookForTesting(PointStep);
  HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, EnvText(L"BW_CRASH_EVENT").c_str());
  if (event) {
    SetEvent(event);
    CloseHandle(event);
  }
}

void CrashChildFinished(int result) {
  // The hooks go first, so that writing the report is not itself a point.
  SetWriteFileFunctionForTesting(nullptr);
  SetFileStepHookForTesting(nullptr);
  // The report holds points, milliseconds and result, for example "24 310 1". RunCrashChild parses
  // them in this order.
  WriteBytes(EnvText(L"BW_CRASH_REPORT"), std::to_string(g_points.load()) + " " +
                                              std::to_string(GetTickCount() - g_started) + " " +
                                              std::to_string(result));
}

CrashRun RunCrashChild(const std::wstring& filter, const CrashPlan& plan, DWORD timeoutMs) {
  static int runs = 0;
  CrashRun run;
  TempDir scratch;
  const std::wstring eventName =
      L"bw-crash-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++runs);
  // A manual-reset event stays set after a wait. The wait for two handles below would otherwise
  // consume it, and the check for `run.started` would find it unset.
  HANDLE started = CreateEventW(nullptr, TRUE, FALSE, eventName.c_str());
  const std::wstring report = scratch / L"report.txt", log = scratch / L"output.txt";
  std::wstring env = ChildEnvironment({{L"BW_CRASH_OP", plan.operation},
                                       {L"BW_CRASH_DIR", plan.folder},
                                       {L"BW_CRASH_DIE_AT", std::to_wstring(plan.dieAtPoint)},
                                       {L"BW_CRASH_EVENT", eventName},
                                       {L"BW_CRASH_REPORT", report}});
  wchar_t exe[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  std::wstring command = Quoted(exe) + L" --gtest_also_run_disabled_tests --gtest_filter=" + filter;

  // The log's handle must be inheritable, as the child uses it for its output and errors.
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE out = CreateFileW(log.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  STARTUPINFOW si = {sizeof si};
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = out;
  si.hStdError = out;
  PROCESS_INFORMATION pi = {};
  // Under Wine on a machine filled by other tests a process start now and
  // then fails once and succeeds when tried again.
  bool made = false;
  DWORD error = 0;
  for (int attempt = 0; attempt < 3 && !made; ++attempt) {
    if (attempt) Sleep(500);
    // The command is passed through data() because CreateProcessW may write into that buffer.
    made = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT, env.data(),
                          nullptr, &si, &pi) != FALSE;
    if (!made) error = GetLastError();
  }
  if (!made) {
    CloseHandle(out);
    CloseHandle(started);
    run.output = L"the child could not be started (error " + std::to_wstring(error) + L")";
    return run;
  }
  CloseHandle(out);
  HANDLE waits[] = {started, pi.hProcess};
  // Waiting for the process as well keeps a child that ends before it starts the operation from
  // costing the whole timeout.
  const DWORD first = WaitForMultipleObjects(2, waits, FALSE, timeoutMs);
  run.started = WaitForSingleObject(started, 0) == WAIT_OBJECT_0;
  const DWORD begin = GetTickCount();
  if (run.started && plan.killAfterMs >= 0) {
    if (WaitForSingleObject(pi.hProcess, DWORD(plan.killAfterMs)) == WAIT_TIMEOUT)
      TerminateProcess(pi.hProcess, kKilled);
  }
  // A child that never signalled has used up its time and is killed at once; a started one gets
  // the timeout again to finish.
  if (first == WAIT_TIMEOUT || WaitForSingleObject(pi.hProcess, timeoutMs) == WAIT_TIMEOUT)
    TerminateProcess(pi.hProcess, kKilled);
  // TerminateProcess returns before the process is gone. The exit code and the folder can be
  // relied on only after this wait.
  WaitForSingleObject(pi.hProcess, INFINITE);
  run.millis = GetTickCount() - begin;
  GetExitCodeProcess(pi.hProcess, &run.exitCode);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  CloseHandle(started);
  // A finished run's length is the operation's own, without the program's
  // start and end.
  const std::string finished = ReadBytes(report);
  // The report is written last, so an empty one means the child did not reach CrashChildFinished.
  run.finished = !finished.empty();
  if (run.finished) {
    char* rest = nullptr;
    run.points = int(strtol(finished.c_str(), &rest, 10));
    run.millis = DWORD(strtoul(rest, &rest, 10));
    run.result = int(strtol(rest, nullptr, 10));
  }
  run.output = ReadText(log);
  return run;
}

std::vector<int> SpreadPoints(int count, int wanted) {
  std::vector<int> points;
  if (count <= 0 || wanted <= 0) return points;
  if (wanted >= count) {
    for (int i = 1; i <= count; ++i) points.push_back(i);
    return points;
  }
  for (int k = 0; k < wanted; ++k) {
    // Spreads the points evenly with both ends included: count 10 and wanted 4 give 1 + 9 * k / 3,
    // so 1, 4, 7 and 10. A single wanted point is 1, and the 64-bit product cannot overflow.
    const int p = 1 + int((int64_t(count - 1) * k) / (wanted - 1 > 0 ? wanted - 1 : 1));
    if (points.empty() || points.back() != p) points.push_back(p);
  }
  return points;
}

// For steps that do not pass through the two hooks. It takes part in both modes: two points in a
// child, one count under FailingStep, where the chosen step is not run at all.
bool OwnStep(const std::function<bool()>& step) {
  CrashPoint();
  if (FailHere()) return false;
  const bool made = step();
  CrashPoint();
  return made;
}

// True as soon as one recorded message is not among the texts of a successful run.
bool ToldFailure(const MessageRecorder& messages, const std::vector<std::wstring>& success) {
  for (const auto& m : messages.messages())
    if (std::find(success.begin(), success.end(), m.text) == success.end()) return true;
  return false;
}

FailingStep::FailingStep(int point) : point_(point) {
  g_failAt = point;
  g_failPassed = 0;
  SetWriteFileFunctionForTesting(FailingWrite);
  SetFileStepHookForTesting(FailingFileStep);
}

FailingStep::~FailingStep() {
  SetWriteFileFunctionForTesting(nullptr);
  SetFileStepHookForTesting(nullptr);
  // OwnStep consults this even without the hooks, so it must return to 0 or a later step could
  // fail.
  g_failAt = 0;
}

int FailingStep::Passed() const { return g_failPassed.load(); }

// Restarts the numbering, so that the failing point is counted from here and earlier steps are
// left out.
void FailingStep::CountFromHere() { g_failPassed = 0; }

namespace {

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// The row's operation in this process with the `point`-th step failing
// (none for 0): the steps it passed, the texts it showed, whether a failure
// was told (a message that a run without one, `success`, does not show).
struct InProcessEnd {
  int result = 0;
  int steps = 0;
  bool told = false;
  std::vector<std::wstring> texts;
};
InProcessEnd RunFailingAt(const CrashTableRow& row, const std::wstring& dir, int point,
                          const std::vector<std::wstring>& success) {
  InProcessEnd end;
  MessageRecorder messages;
  FailingStep failing(point);
  const int result = row.run(dir);
  end.result = result;
  end.steps = failing.Passed();
  end.texts = messages.texts();
  // A result of 0 counts as told even without a message.
  end.told = result == 0 || ToldFailure(messages, success);
  return end;
}

}  // namespace

void RunCrashTableRow(const CrashTableRow& row) {
  const std::string name = Narrow(row.operation);
  ASSERT_GT(row.steps, 0) << name << ": the row states no steps";
  const DWORD rowStart = GetTickCount();
  CrashRun whole;
  {
    TempDir d;
    row.setUp(d.path());
    row.before(d.path());
    // A fatal assertion inside a called function leaves only that function, so it has to be
    // checked for here.
    if (::testing::Test::HasFatalFailure()) return;
    whole = RunCrashChild(row.childFilter, {row.operation, d.path()});
    ASSERT_TRUE(whole.finished) << name << ": the child did not finish\n" << Narrow(whole.output);
    ASSERT_EQ(whole.result, 1) << name << ": the run to its end failed\n" << Narrow(whole.output);
    const std::string missing = row.after(d.path());
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(missing.empty()) << name << ": the run to its end did not do the operation: " << missing;
    row.check(d.path(), name + ", run to its end", false);
  }
  // Each step is two points: before it and after it.
  ASSERT_GE(whole.points / 2, row.steps) << name << ": fewer writes, copies, renames and deletes than the row's\n"
                                         << Narrow(whole.output);
  std::printf("%s: %lu ms, %d points (the row states at least %d steps)\n", name.c_str(),
              static_cast<unsigned long>(whole.millis), whole.points, row.steps);

  // Killed from outside at delays spread over the operation.
  for (int k = 1; k <= row.kills; ++k) {
    // The delays divide the measured time evenly without its ends: 900 ms and 2 kills give 300 and
    // 600 ms.
    const int delay = int(whole.millis * k / (row.kills + 1));
    TempDir d;
    row.setUp(d.path());
    const CrashRun run = RunCrashChild(row.childFilter, {row.operation, d.path(), 0, delay});
    // Only the start is required: a child may finish before its kill arrives, and the folder must
    // pass the check either way.
    ASSERT_TRUE(run.started) << name << ": the child did not start\n" << Narrow(run.output);
    row.check(d.path(), name + ", killed " + std::to_string(delay) + " ms after the start", false);
  }
  // Died at a write, copy, rename or delete.
  const std::vector<int> deaths = SpreadPoints(whole.points, row.deaths);
  for (int point : deaths) {
    TempDir d;
    row.setUp(d.path());
    const CrashRun run = RunCrashChild(row.childFilter, {row.operation, d.path(), point});
    ASSERT_TRUE(run.started) << name << ": the child did not start\n" << Narrow(run.output);
    EXPECT_FALSE(run.finished) << name << ": did not die at step " << point;
    row.check(d.path(), name + ", died at step " + std::to_string(point) + " of " + std::to_string(whole.points),
              false);
  }
  // That step failed, and the operation went on (counted in-process first:
  // here a step is one point, not two). A failure that leaves the folder
  // short of the operation's end is told.
  InProcessEnd clean;
  {
    TempDir d;
    row.setUp(d.path());
    // Point 0 lets every step succeed. This run supplies the step count to spread the failures
    // over and the texts that count as success.
    clean = RunFailingAt(row, d.path(), 0, {});
  }
  ASSERT_EQ(clean.result, 1) << name << ": the run in this process failed";
  ASSERT_GE(clean.steps, row.steps) << name << ": fewer steps in this process than the row's";
  const std::vector<int> failures = SpreadPoints(clean.steps, row.failures);
  for (int point : failures) {
    TempDir d;
    row.setUp(d.path());
    const InProcessEnd end = RunFailingAt(row, d.path(), point, clean.texts);
    const std::string where =
        name + ", step " + std::to_string(point) + " of " + std::to_string(clean.steps) + " failed";
    const std::string differs = row.check(d.path(), where, end.told);
    // A failed step may still end in the complete result, for instance after a retry; only a
    // silent difference is an error.
    EXPECT_TRUE(end.told || differs.empty()) << where << ": reported as done, but " << differs;
  }
  std::printf("%s: %d kills, %d deaths, %d failures in %lu s\n", name.c_str(), row.kills, int(deaths.size()),
              int(failures.size()), static_cast<unsigned long>((GetTickCount() - rowStart) / 1000));
}

std::string CrashRowTestName(const std::wstring& operation) {
  std::string out;
  // GoogleTest names take letters, digits and underscores, so "move-book" becomes "move_book".
  for (wchar_t c : operation) out += iswalnum(c) ? char(c) : '_';
  return out;
}

}  // namespace bwtest
