#pragma once
// The printed list of the important contacts, in name order.
#include "platform/ReportEngine.h"

// The report's layout.
Report::Layout RptContactListLayout();

// Shows the list on the contacts stored at this moment (the open preview is
// refreshed); a failure shows the error's description with the critical icon.
void ShowContactList();
