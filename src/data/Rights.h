#pragma once
#include <QString>
#include <QVariantList>
#include <optional>

// The logged-in user: set by the login, read everywhere else.
extern qint16 gUserID;
extern QString gUserRights;

// The self-inverse substitution in which Logins keeps user names: letters
// rotate by 13 within their case, digits d become 9-d, all else stays.
QString ScrambleText(const QString &text);

// Runs the query (columns UserID, View, Save, Modify of one Logins row) on
// gConnection and answers the rights level ("User", "Save", "Modify" or the
// empty level), setting gUserID; no value when no level could be read.
std::optional<QString> GetUserRights(const QString &sql, const QVariantList &params);
