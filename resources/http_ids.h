// String ids of the HTTP client's messages.
#pragma once

// Shown on every system.
#define IDS_HTTP_GET_FAILED 11880
#define IDS_HTTP_FORM_CLIENT_FAILED 11884
#define IDS_HTTP_UPLOAD_FAILED 11885
#define IDS_HTTP_UPLOAD_CLIENT_FAILED 11886
// A failed form request: Japanese systems get advice, others the bare error.
#define IDS_HTTP_FORM_CLOCK_JA 11881
#define IDS_HTTP_FORM_NETWORK_JA 11882
#define IDS_HTTP_FORM_NETWORK_EN 11883
