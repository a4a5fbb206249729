#pragma once
#include <QDate>
#include <QString>

// The program's folder, the data folder and today's date, replaceable by tests.
namespace Env {

// Default: the folder of the executable.
QString programFolder();
void setProgramFolder(const QString &folder); // empty restores the default

// Where this user's data lives, outside the program's folder so that a clean
// rebuild keeps it. Default: the generic data location + "/Tavelin"
// (~/.local/share/Tavelin, following XDG_DATA_HOME).
QString dataFolder();
void setDataFolder(const QString &folder); // empty restores the default

QDate today();
void setToday(const QDate &date); // invalid restores the real date

// Joins the program folder with a relative path using '/'.
QString programPath(const QString &relative);

} // namespace Env
