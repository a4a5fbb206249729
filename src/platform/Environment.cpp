/*
 * Holds process-wide overrides for the program folder, the data folder and today's date. Each
 * getter answers its override when one is set and the system's value otherwise.
 */
#include "platform/Environment.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace Env {
namespace {
QString g_folder;
QString g_dataFolder;
QDate g_today;
} // namespace

QString programFolder()
{
    if (!g_folder.isEmpty())
        return g_folder;
    return QCoreApplication::applicationDirPath();
}

void setProgramFolder(const QString &folder) { g_folder = folder; }

QString dataFolder()
{
    if (!g_dataFolder.isEmpty())
        return g_dataFolder;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Tavelin");
}

void setDataFolder(const QString &folder) { g_dataFolder = folder; }

// An invalid date, which is what g_today holds until it is set, means no override, so the clock is
// read on each call.
QDate today() { return g_today.isValid() ? g_today : QDate::currentDate(); }

void setToday(const QDate &date) { g_today = date; }

QString programPath(const QString &relative)
{
    return QDir(programFolder()).filePath(relative);
}

} // namespace Env
