// Strings of photo deletion in the book model.
#pragma once

#define IDS_PHOTOS_NOT_DELETED_JA 11970
#define IDS_PHOTOS_NOT_DELETED_EN 11971
