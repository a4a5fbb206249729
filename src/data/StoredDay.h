#pragma once
#include <QByteArrayView>
#include <QDate>

class QVariant;

// The one reader of a stored day. A day is kept as "yyyy-MM-dd"; other
// programs write SQLite days with a time after them ("2024-01-05 10:30:00",
// "2024-01-05T10:30:00", "2024-01-05T00:00:00.000Z"). So a stored day is
// "yyyy-MM-dd" alone, or followed by a space or 'T' and anything after it,
// which is ignored (time zones included). Anything else is no day: the answer
// is then an invalid date.
QDate ReadStoredDay(QByteArrayView utf8);
// The same for a value read through Qt: a date is taken as it is, a text as
// above, and any other value is no day.
QDate ReadStoredDay(const QVariant &value);
