// Rozizu, the program the user starts instead of the manager: applies an
// update package the manager's update command left beside it, deletes the
// package, then starts the manager and waits until it ends.
#pragma once

#include <string>

#include "framework/application.h"

class CRozizuApp : public CApplication {
 protected:
  // The whole run; false so that the program ends afterwards.
  bool InitInstance() override;
};

// The installed products' codes, by the system's language.
extern const wchar_t kProductCodeJapanese[];
extern const wchar_t kProductCodeEnglish[];

// Uninstalls the product and installs the package with msiexec from the
// system folder, then deletes the package. 1 when the installation reported
// success (0, or a restart needed), else 0.
int ReinstallFromMsi(const std::wstring& productCode, const std::wstring& package);
// Extracts the cabinet and copies it over the program folder (progress
// window), then deletes the package. 1 after a successful extraction, else 0.
int ApplyCabUpdate(const std::wstring& package);
// The same over another folder.
int ApplyCabUpdateTo(const std::wstring& package, const std::wstring& programFolder);
// "app"/"dspltxt" = 1: in the application profile, or in "reg.ini" in the
// program folder.
void WriteShowTextFlag(bool useRegIni);
