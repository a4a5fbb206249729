#pragma once
// The two letterheads printed from the personal details: everything
// left-aligned (RptLetterHead), and name and address centred (RptLetterHead2).
#include "platform/ReportEngine.h"

Report::Layout RptLetterHeadLayout();
Report::Layout RptLetterHead2Layout();

// Shows both letterheads on the details stored at this moment, read once:
// RptLetterHead, then RptLetterHead2 in front of it (open previews are laid
// out anew). A failure shows the error's description with the critical icon.
void ShowLetterheads();
