#pragma once
// The printed list of the internet references, in name order.
#include "platform/ReportEngine.h"

// The report's layout.
Report::Layout RptInternetRefLayout();

// Shows the list on the references stored at this moment (the open preview is
// refreshed); a failure shows the error's description with the critical icon.
void ShowInternetRefList();
