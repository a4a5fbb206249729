/*
 * Runs SELECT statements on gConnection, each built by joining the caller's field list and source
 * text. The answers become a single value, a yes/no, or the entries of a combo box or list widget.
 * The fill routines share fillRows, which checks each row's first column as a 32-bit key and its
 * second as non-null text, then hands the trimmed text and the key to a callback that adds one
 * entry. Failures are shown through Msg::critical, and the routine then returns its fixed
 * fallback.
 */
#include "data/GenMod.h"

#include "data/Connection.h"
#include "data/Rights.h"
#include "platform/ClickComboBox.h"
#include "platform/MessageBox.h"

#include <QComboBox>
#include <QListWidget>
#include <cmath>

QString FixQuote(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\''), QLatin1Char('`'));
    return out;
}

QString TrimSpaces(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Only the space character is stripped, so "  ab c " gives "ab c". For a text of spaces alone,
    // begin reaches end and the answer is empty.
    while (begin < end && text.at(begin) == QLatin1Char(' '))
        ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.mid(begin, end - begin);
}

namespace {
QString selectText(const QString &fields, const QString &source)
{
    // The source is pasted after FROM as it stands, so it may carry more than a table name, e.g.
    // "Tavelin WHERE DocDate < ?".
    return QStringLiteral("SELECT ") + fields + QStringLiteral(" FROM ") + source;
}

// Fills any list control through the add callback; answers on failure with the message.
template <typename Add>
void fillRows(const QString &fields, const QString &source, const QVariantList &params, Add add)
{
    RecordSet rs;
    QString error;
    if (!rs.open(gConnection, selectText(fields, source), params, &error)) {
        Msg::critical(error);
        return;
    }
    while (rs.next()) {
        const QVariant id = rs.value(0);
        const QVariant name = rs.value(1);
        bool ok = false;
        const qlonglong n = id.toLongLong(&ok);
        // Stops at the first bad row and keeps the entries added before it. A non-numeric key, or
        // one outside the int range such as 2147483648, counts as a type mismatch.
        if (name.isNull() || !ok || n < -2147483648LL || n > 2147483647LL) {
            Msg::critical(name.isNull() ? QStringLiteral("Invalid use of Null") : QStringLiteral("Type mismatch"));
            return;
        }
        add(TrimSpaces(name.toString()), static_cast<int>(n));
    }
    if (!rs.readError().isEmpty())
        Msg::critical(rs.readError());
}
} // namespace

QString GetFieldValue(const QString &fields, const QString &source, const QVariantList &params)
{
    RecordSet rs;
    QString error;
    if (!rs.open(gConnection, selectText(fields, source), params, &error)) {
        Msg::critical(error);
        return QString();
    }
    if (!rs.next())
        return QString();
    const QVariant v = rs.value(0);
    // A Max over no rows still returns one row holding Null, which comes back here as "0".
    if (v.isNull())
        return QStringLiteral("0");
    return v.toString();
}

bool RecordExists(const QString &fields, const QString &source, const QVariantList &params)
{
    RecordSet rs;
    QString error;
    if (!rs.open(gConnection, selectText(fields, source), params, &error)) {
        Msg::critical(error);
        return false;
    }
    return rs.next();
}

void FillCombo(const QString &fields, const QString &source, QComboBox *combo, const QVariantList &params)
{
    combo->clear();
    combo->setCurrentIndex(-1);
    fillRows(fields, source, params, [combo](const QString &text, int id) {
        // Signals are blocked while adding, so the box reports no selection change. The index is
        // reset after each add because QComboBox selects the first item added to an empty box. The
        // earlier blocked state is then restored.
        const bool blocked = combo->blockSignals(true);
        combo->addItem(text, id);
        combo->setCurrentIndex(-1);
        combo->blockSignals(blocked);
    });
}

void FillList(const QString &fields, const QString &source, QListWidget *list, const QVariantList &params)
{
    list->clear();
    fillRows(fields, source, params, [list](const QString &text, int id) {
        auto *item = new QListWidgetItem(text, list);
        item->setData(Qt::UserRole, id);
    });
}

void FillUserList(const QString &fields, const QString &source, QListWidget *list, const QVariantList &params)
{
    list->clear();
    fillRows(fields, source, params, [list](const QString &text, int id) {
        auto *item = new QListWidgetItem(ScrambleText(text), list);
        item->setData(Qt::UserRole, id);
    });
}

int FindComboIndex(const QVariant &id, ClickComboBox *combo)
{
    if (combo->count() == 0) {
        Msg::critical(QStringLiteral("Invalid property value"));
        return -1;
    }
    // The selection happens before the id is checked, so entry 0 is selected even when the id is
    // not numeric or not found.
    combo->setListIndex(0);
    bool ok = false;
    const qlonglong wanted = id.toLongLong(&ok);
    if (!ok) {
        Msg::critical(QStringLiteral("Type mismatch"));
        return -1;
    }
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemData(i).toLongLong() == wanted)
            return i;
    }
    return -1;
}

qint64 GetNextID(const QString &field, const QString &source)
{
    const QString answer = GetFieldValue(QStringLiteral("Max(") + field + QStringLiteral(")"), source);
    // Rounding comes first: "41" gives 42 and "41.6" gives 43. An empty answer (no row or a failed
    // query) and a Null maximum read as "0" both give 1.
    const double value = answer.isEmpty() ? 0.0 : std::round(answer.toDouble());
    if (value == 0.0)
        return 1;
    return static_cast<qint64>(value) + 1;
}

qint64 MaxKey(const QString &field)
{
    return field.compare(QLatin1String("UserID"), Qt::CaseInsensitive) == 0 ? 32767 : MaxRecordId;
}
