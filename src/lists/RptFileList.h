#pragma once
// The printed list of the paper files, in file-number order.
#include "platform/ReportEngine.h"

// The report's layout.
Report::Layout RptFileListLayout();

// Shows the file list on the rows stored at this moment (the open preview is
// refreshed); a failure shows the error's description with the critical icon.
void ShowFileList();
