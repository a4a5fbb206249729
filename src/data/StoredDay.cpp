/*
 * Reads a stored day by fixed positions: the year is bytes 0 to 3, the month 5 and 6, the day 8
 * and 9. The QVariant overload passes texts and byte arrays to it, and takes dates unchanged.
 */
#include "data/StoredDay.h"

#include <QVariant>

QDate ReadStoredDay(QByteArrayView t)
{
    if (t.size() < 10 || t[4] != '-' || t[7] != '-')
        return QDate();
    if (t.size() > 10 && t[10] != ' ' && t[10] != 'T')
        return QDate();
    int parts[3] = {0, 0, 0};
    const int starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
    for (int p = 0; p < 3; ++p)
        for (int i = 0; i < lengths[p]; ++i) {
            const char c = t[starts[p] + i];
            if (c < '0' || c > '9')
                return QDate();
            parts[p] = parts[p] * 10 + (c - '0');
        }
    // "2024-01-05T10:30" gives the parts 2024, 1 and 5. QDate turns an impossible day such as
    // "2024-13-01" into an invalid date.
    return QDate(parts[0], parts[1], parts[2]);
}

QDate ReadStoredDay(const QVariant &value)
{
    if (value.isNull())
        return QDate();
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate();
    case QMetaType::QString:
        return ReadStoredDay(QByteArrayView(value.toString().toUtf8()));
    case QMetaType::QByteArray:
        return ReadStoredDay(QByteArrayView(value.toByteArray()));
    default:
        return QDate();
    }
}
