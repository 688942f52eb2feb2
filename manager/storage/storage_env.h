// The manager's storage on the programs' storage seams, and its own message.
#pragma once

#include "foundation/storage_env.h"

// "Error in creating a folder." with the information icon.
void ShowFolderCreateError();
