/*
 * Passes each copy, move, replace, delete and folder removal through Step, which asks an installed
 * hook first and tells it afterwards. Writes go another way: callers fetch the function to call
 * from FileWriteFunction. Both settings are process-wide and unlocked, so change them only while
 * no other thread uses these calls.
 */
#include "foundation/user_files.h"

namespace {

WriteFileFunction g_writeFile = nullptr;
FileStepHook g_fileStep = nullptr;

// One step of the user-file calls: the hook sees it before and after.
template <typename Call>
bool Step(FileStep step, Call call) {
  if (!g_fileStep) return call();
  // A refusal skips the call altogether, and the hook gets no second call for it.
  if (!g_fileStep(step, false)) {
    SetLastError(ERROR_WRITE_FAULT);
    return false;
  }
  const bool ok = call();
  // The hook may itself change the last error, so the call's own is put back for the caller.
  const DWORD error = GetLastError();
  g_fileStep(step, true);
  SetLastError(error);
  return ok;
}

}  // namespace

bool CopyUserFile(const std::wstring& from, const std::wstring& to, bool failIfExists) {
  return Step(FileStep::kCopy, [&] { return CopyFileW(from.c_str(), to.c_str(), failIfExists) != 0; });
}

bool MoveUserFile(const std::wstring& from, const std::wstring& to, DWORD flags) {
  return Step(FileStep::kMove, [&] { return MoveFileExW(from.c_str(), to.c_str(), flags) != 0; });
}

bool ReplaceUserFile(const std::wstring& target, const std::wstring& replacement) {
  return Step(FileStep::kReplace, [&] {
    return ReplaceFileW(target.c_str(), replacement.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                        nullptr) != 0;
  });
}

bool DeleteUserFile(const std::wstring& path) {
  return Step(FileStep::kDelete, [&] { return DeleteFileW(path.c_str()) != 0; });
}

bool RemoveUserFolder(const std::wstring& path) {
  return Step(FileStep::kRemoveFolder, [&] { return RemoveDirectoryW(path.c_str()) != 0; });
}

bool DeleteFileForce(const std::wstring& path) {
  return Step(FileStep::kDelete, [&] {
    // Both tries are one step to the hook. Attributes stay cleared if the second fails.
    if (DeleteFileW(path.c_str())) return true;
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    return DeleteFileW(path.c_str()) != 0;
  });
}

WriteFileFunction FileWriteFunction() { return g_writeFile ? g_writeFile : WriteFile; }

void SetWriteFileFunctionForTesting(WriteFileFunction fn) { g_writeFile = fn; }

void SetFileStepHookForTesting(FileStepHook hook) { g_fileStep = hook; }

bool RunSeamStep(FileStep step, const std::function<bool()>& call) { return Step(step, call); }
