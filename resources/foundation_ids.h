// String ids of the foundation library's own messages.
#pragma once

#define IDS_COPY_ERROR_JA 11836
#define IDS_COPY_ERROR_EN 11837
