// Getting photos out of the book: the chooser of photos the save and copy
// commands ask, and the slideshow choice.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "editor/viewers/image_slideshow.h"  // RunImageSlideshow
#include "framework/dialog.h"

// Photos picked in the thumbnail browser: `mode` 2 to copy, 4 to save,
// starting at the `selected` entry. False when the user cancelled.
constexpr int kChooseToCopy = 2;
constexpr int kChooseToSave = 4;
using PhotoChooser = std::function<bool(HWND parent, int mode, int selected, std::vector<int32_t>& chosen)>;
// Stands in for the browser (tests); null puts the browser back.
void SetPhotoChooser(PhotoChooser chooser);

// The slideshow choice: 0 the photo slideshow, 1 the book slideshow.
class CSlideshowSelDlg : public CDialog {
 public:
  explicit CSlideshowSelDlg(int* kind);

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  int* m_pnKind;
};


// The second editor of the book slideshow, its program path quoted.
std::wstring BookSlideshowCommandLine(const std::wstring& programFolder, const std::wstring& bookFolder,
                                      int startSpread);
