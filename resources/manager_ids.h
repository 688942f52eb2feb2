// String ids of the manager's storage messages. The book model's strings
// (11727/11728 for an unsupported book file version) and the shared
// "The process has been completed." (disc_output_ids.h) are used as they are.
#pragma once

#define IDS_ASK_IMPORT_SHELF_JA 125
#define IDS_FOLDER_CREATE_FAILED_JA 11825
#define IDS_FOLDER_CREATE_FAILED_EN 11826
#define IDS_BOOKS_NOT_READ_JA 11960
#define IDS_BOOKS_NOT_READ_EN 11961
