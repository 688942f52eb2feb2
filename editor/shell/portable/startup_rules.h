// The editor's start-up decisions, free of the platform: which edition runs,
// what the command-line switches say, which mode and book the start opens,
// the exit code and the stored user record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/portable/edition_titles.h"

// ---- Editions -------------------------------------------------------------

// What lies beside the program.
struct EditionFacts {
  int q7dataCode = -1;  // byte 256 of "q7data"; -1 when missing or shorter than 257 bytes
  bool rampartMarker = false;  // folder "rampartdata"
  bool ozkMarker = false;      // folder "ozkdata"
  bool stewardMarker = false;  // folder "stewarddata"
  bool managerBeside = false;  // "SHELFWRIGHT.BIN"
  bool japanese = false;       // system default language 1041
  std::u16string programName;  // the program file's name without its extension
};

enum class VersionSource { kNone, kOwnFile, kManagerFile };

struct EditionChoice {
  int edition = 0;  // 1, 2, 3, 7, 9, or 0 for the plain editor
  // Window title, application name, settings key and mutex base.
  std::u16string title;
  std::u16string imageClipboardFormat;  // empty: none
  bool readOnlyCopy = false;
  VersionSource version = VersionSource::kNone;
  std::u16string webFolder, bookWord, imageWord;
};

// Byte 256 of the file's first bytes, or -1 when fewer than 257 are there.
int EditionCodeFromQ7Data(const uint8_t* bytes, size_t size);
EditionChoice DecideEdition(const EditionFacts& facts);

// ---- Command-line switches ------------------------------------------------

struct StartSwitches {
  int32_t managerWindow = 0;  // "mngchwnd=" (hexadecimal), kept only
  // "pAppSvr=" / "pAppCli=": numbers from another process, kept as numbers
  // and never used as addresses.
  int64_t linkServer = 0;
  int64_t linkClient = 0;
  std::u16string importDir;  // "importdir=", kept only
  bool noBanner = false;     // "nobanner", the whole argument
  int32_t startSpread = -2;  // "sp=": -2 front cover, -1 back cover, else a spread
  bool slideshow = false;    // "ss..."
  bool bookRootGiven = false;
  std::u16string bookRoot;  // the raw text after "bookroot="; made long by the caller
  bool recycle = false;     // "recycle..."
};

// Every argument is looked at (the program and the path too); the first
// matching prefix of the table wins for each argument.
StartSwitches ParseSwitches(const std::vector<std::u16string>& args);

// ---- Mode -----------------------------------------------------------------

// What the start needs to know of the file system, asked lazily.
struct StartEnvironment {
  std::u16string programFolder;  // with its trailing backslash
  // The long form of a path; false when there is none.
  std::function<bool(const std::u16string& path, std::u16string& longPath)> longPath;
  std::function<bool(const std::u16string& path)> fileExists;
  // Loads the book data file for viewing; false when it does not load.
  std::function<bool(const std::u16string& dataFile)> loadForViewing;
  std::function<bool(const std::u16string& folder)> folderAcceptsNewFile;
};

enum class StartMode {
  kEditDefaultBook,  // "data" beside the program
  kEditBookFolder,   // a book folder of its own
  kViewer,           // a book data file, loaded
  kInvalidPath,      // the argument has no long form: message 811/824, end
  kViewerLoadFailed  // a given "data" file did not load: end (the loader told why)
};

struct StartPlan {
  StartMode mode = StartMode::kEditDefaultBook;
  bool readOnlyCopy = false;
  std::u16string bookDir;   // book folder (edit) or the data file's folder (viewer)
  std::u16string shelfDir;  // two levels above a book folder
  std::u16string dataFile;  // the loaded file in viewer mode
};

// `argument` is argv[1] when there is one.
StartPlan PlanStart(bool hasArgument, const std::u16string& argument, const StartEnvironment& env);

// ---- Exit -----------------------------------------------------------------

// (top << 16) | (left & 0xFFFF) of the main window.
int32_t PackWindowPosition(int32_t left, int32_t top);

// ---- The stored user record ("user"/"info") --------------------------------

constexpr size_t kUserInfoBytes = 520;
constexpr size_t kUserInfoTextUnits = 128;

struct UserInfo {
  uint8_t reserved[8] = {};
  char16_t name[kUserInfoTextUnits] = {};
  char16_t mail[kUserInfoTextUnits] = {};
};

// Copies at most 520 bytes of a stored value (shorter values leave the rest
// zero) and terminates both texts inside their fields.
UserInfo UserInfoFromBytes(const uint8_t* bytes, size_t size);
