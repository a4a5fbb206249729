/*
 * Reads and writes application settings through a QSettings store of the user's scope, built anew
 * on every call. Both writing paths flush to disk at once and then narrow the settings file to its
 * owner's read and write.
 */
#include "platform/Settings.h"

#include <QFile>

namespace AppSettings {
// A fresh store each time, so that every reader sees what was last written.

QVariant value(const QString &key, const QVariant &defaultValue)
{
    QSettings s(QSettings::NativeFormat, QSettings::UserScope,
                QStringLiteral("Tavelin"), QStringLiteral("Tavelin"));
    return s.value(key, defaultValue);
}

void setValue(const QString &key, const QVariant &value)
{
    QSettings s(QSettings::NativeFormat, QSettings::UserScope,
                QStringLiteral("Tavelin"), QStringLiteral("Tavelin"));
    s.setValue(key, value);
    s.sync();
    // Permissions change only when the store is a file that exists on disk; a store the platform
    // keeps elsewhere is left as it is.
    if (QFile::exists(s.fileName()))
        QFile::setPermissions(s.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

bool sync()
{
    QSettings s(QSettings::NativeFormat, QSettings::UserScope,
                QStringLiteral("Tavelin"), QStringLiteral("Tavelin"));
    s.sync();
    if (QFile::exists(s.fileName()))
        QFile::setPermissions(s.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The status reflects the flush just made, so an access or format error during it makes this
    // false.
    return s.status() == QSettings::NoError;
}

} // namespace AppSettings
