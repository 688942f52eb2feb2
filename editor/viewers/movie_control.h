// The movie control of the QuickTime kind: its movie and controls set, its
// natural size fitted into the object's rectangle and centred, then shown and
// started. Split from the page viewer so that the calls can be checked
// against a stand-in control.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <string>

// `control` is hosted in `host` (hidden until now). The natural size is the
// size of the control's own window after the movie is set; a control without
// one keeps the whole rectangle. Returns the rectangle the host now covers.
RECT SetUpMovieControl(IUnknown* control, HWND host, const std::wstring& path, const RECT& rect, bool showControls);
