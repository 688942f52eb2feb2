// Resource ids of the foundation window tests.
#pragma once

// The editor main view's drop hint, as the help window shows it.
#define IDS_TEST_DROP_HINT_JA 742
#define IDS_TEST_DROP_HINT_EN 743
