#pragma once
#include <QSettings>
#include <QString>
#include <QVariant>

// The settings store (organisation "Tavelin", application "Tavelin").
namespace AppSettings {

QVariant value(const QString &key, const QVariant &defaultValue = QVariant());
// Writes the value and keeps the settings file readable by its owner only.
void setValue(const QString &key, const QVariant &value);
// Writes and flushes; false when the store could not be written.
bool sync();

} // namespace AppSettings
