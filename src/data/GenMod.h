#pragma once
#include <QString>
#include <QVariant>
#include <QVariantList>

class QComboBox;
class QListWidget;
class ClickComboBox;

// Shared routines of every window. The query routines run on gConnection,
// which the calling action has opened; Fields and Source are constant text of
// the caller and every value goes in Params. On failure each shows the error
// (critical icon) and answers its fixed value.

// Every apostrophe replaced by a backquote.
QString FixQuote(const QString &text);
// Leading and trailing spaces removed (tabs and line breaks stay).
QString TrimSpaces(const QString &text);
// A text field's stored form: trimmed, then FixQuote.
inline QString StoredForm(const QString &text) { return FixQuote(TrimSpaces(text)); }

// First column of the first row as text; "0" for Null; empty without a row or on failure.
QString GetFieldValue(const QString &fields, const QString &source, const QVariantList &params = {});
// Whether the query returns a row; false on failure.
bool RecordExists(const QString &fields, const QString &source, const QVariantList &params = {});

// Clear the box, then one entry per row: text the trimmed second column, item
// data (Qt::UserRole) the first column. Nothing is selected afterwards.
void FillCombo(const QString &fields, const QString &source, QComboBox *combo, const QVariantList &params = {});
void FillList(const QString &fields, const QString &source, QListWidget *list, const QVariantList &params = {});
// As FillList, with the text passed through ScrambleText.
void FillUserList(const QString &fields, const QString &source, QListWidget *list, const QVariantList &params = {});

// Selects entry 0 (running the box's Click handling), then answers the index
// of the first entry whose item data equals id, or -1.
int FindComboIndex(const QVariant &id, ClickComboBox *combo);

// The table's largest key plus one, or 1 for an empty table. The answer may
// lie beyond the 32-bit range of the key columns; the insert then fails.
qint64 GetNextID(const QString &field, const QString &source);

// The largest key a 32-bit key column can hold.
constexpr qint64 MaxRecordId = 2147483647;
// The largest key the column can hold: a user's key is held in 16 bits once
// that user logs in, every other key in 32.
qint64 MaxKey(const QString &field);
