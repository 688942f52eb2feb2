// String ids of the book model's own messages. Programs that link the book
// model get these strings; their own tables must not define the same ids.
#pragma once

#define IDS_LAYOUT_UNSUPPORTED_JA 11727
#define IDS_LAYOUT_UNSUPPORTED_EN 11728
#define IDS_WRITE_ERROR_JA 11822
#define IDS_WRITE_ERROR_EN 11823
#define IDS_BOOK_DATA_KEPT_JA 11950
#define IDS_BOOK_DATA_KEPT_EN 11951
