// Pages of rendered book files and of printing come from the page renderer.
#include "bookmodel/book_file.h"
#include "bookmodel/print_driver.h"

BookPageRenderer DefaultBookPageRenderer() { return {}; }
PrintPageDrawer DefaultPrintPageDrawer() { return {}; }
