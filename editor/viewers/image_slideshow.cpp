// The photo slideshow needs Direct3D 9, loaded when it starts.
#include <windows.h>

#include "editor/shell/photo_out.h"

bool CanRunImageSlideshow() { return false; }

int RunImageSlideshow(int start) { return 0; }
