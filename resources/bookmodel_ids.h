// String ids of the book model's own messages. Programs that link the book
// model get these strings; their own tables must not define the same ids.
#pragma once

#define IDS_LAYOUT_UNSUPPORTED_JA 11727
#define IDS_LAYOUT_UNSUPPORTED_EN 11728
#define IDS_WRITE_ERROR_JA 11822
#define IDS_WRITE_ERROR_EN 11823
#define IDS_BOOK_DATA_KEPT_JA 11950
#define IDS_BOOK_DATA_KEPT_EN 11951
#define IDS_FILE_NOT_READ_JA 11024
#define IDS_FILE_NOT_READ_EN 11025
#define IDS_FILE_TOO_LARGE_JA 11026
#define IDS_FILE_TOO_LARGE_EN 11027
#define IDS_PAGE_NOT_MADE_JA 11028
#define IDS_PAGE_NOT_MADE_EN 11029
#define IDS_FILES_NOT_FOUND_JA 11030
#define IDS_FILES_NOT_FOUND_EN 11031
#define IDS_MORE_FILES_JA 11032
#define IDS_MORE_FILES_EN 11033
