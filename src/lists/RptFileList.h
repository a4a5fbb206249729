#pragma once

// Previews the list of all registered paper files.
void ShowFileList();
