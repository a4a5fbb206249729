#pragma once
#include <QSettings>
#include <QString>
#include <QVariant>

// The settings store (organisation "Tavelin", application "Tavelin").
namespace AppSettings {

// The kinds of document that have a viewer program, each the key
// "Settings/" + kind, in the order the settings window shows them.
inline constexpr const char *ViewerKinds[] = {"Image", "Word", "Excel", "PDF"};

QVariant value(const QString &key, const QVariant &defaultValue = QVariant());
// Writes the value and keeps the settings file readable by its owner only.
void setValue(const QString &key, const QVariant &value);
// Writes and flushes; false when the store could not be written.
bool sync();

} // namespace AppSettings
