#include "index/rptSearchReport.h"

// Stand-in until the report itself lands.
bool ShowSearchReport(const QString &, const QString &, const QString &)
{
    return true;
}
