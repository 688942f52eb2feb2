// String ids of the disc and folder copies of books, shared by the editor and
// the manager: the destination prompts, the size question and the messages
// for Discscribe's exit codes. The code texts (13830..14051, Japanese even,
// English = Japanese + 1) are listed by number in bookmodel/disc_output.cpp.
#pragma once

#define IDS_CHOOSE_DESTINATION_JA 11807
#define IDS_CHOOSE_DESTINATION_EN 11808
#define IDS_SELECT_EMPTY_FOLDER_JA 11809
#define IDS_SELECT_EMPTY_FOLDER_EN 11810
#define IDS_DONE_JA 11811
#define IDS_DONE_EN 11812
#define IDS_DISC_SIZE_JA 11813
#define IDS_DISC_SIZE_EN 11814
#define IDS_DISC_ERROR_JA 11815
#define IDS_DISC_ERROR_EN 11816
#define IDS_NO_RECORDER_JA 11817
#define IDS_NO_RECORDER_EN 11818
#define IDS_DISC_NOT_BLANK_JA 11819
#define IDS_DISC_NOT_BLANK_EN 11820
#define IDS_UNKNOWN_DISC_ERROR_JA 14052
#define IDS_UNKNOWN_DISC_ERROR_EN 14053
