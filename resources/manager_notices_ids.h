// Strings of the manager's book opening and bookshelf export failures.
#pragma once

#define IDS_OLD_BOOK_NOT_OPENED_JA 11972
#define IDS_OLD_BOOK_NOT_OPENED_EN 11973
#define IDS_BOOK_NOT_OPENED_JA 11974
#define IDS_BOOK_NOT_OPENED_EN 11975
#define IDS_SHELF_EXPORT_BOOK_FAILED_JA 11976
#define IDS_SHELF_EXPORT_BOOK_FAILED_EN 11977
#define IDS_LINK_LOST 11729
