#pragma once
#include <QString>

// Shows the printed search result with its three run-time labels.
bool ShowSearchReport(const QString &queryText, const QString &docTitle1Label, const QString &docTitle2Label);
