// The manager's message for a shelf or book folder that could not be made.
#pragma once

// "Error in creating a folder." with the information icon.
void ShowFolderCreateError();
