#pragma once
// The printed search result: the rows of PrintSearchResult, headed by the
// readable text of the search criteria.
#include "platform/ReportEngine.h"

#include <QString>

// The report's layout with its design texts.
Report::Layout rptSearchReportLayout();

// Shows the search result report on the rows this run committed to
// PrintSearchResult (its print key, SearchResultCopy::runKey()):
// reads them afresh, sets the query line and the two title captions of the
// page header (texts as they are to be printed), and lays the report out in
// its preview (the open preview is refreshed). On failure shows the error's
// description with the critical icon and answers false.
bool ShowSearchReport(const QString &queryText, const QString &docTitle1Label, const QString &docTitle2Label);
