/*
 * Turns the search window's criteria into one parameterised SELECT, a value list and a readable
 * summary. Each helper lambda adds a condition, its values and a text piece only when its field is
 * filled. The calls run in a fixed order, so placeholders and values stay aligned and the summary
 * follows the fields' order. Conditions are joined with AND; with none, every record is listed.
 */
#include "index/SearchQuery.h"

#include "data/GenMod.h"

#include <QLocale>

namespace {
const char *const kSelect =
    "SELECT Tavelin.IndexID, Tavelin.Title1, Tavelin.Title2, Tavelin.DocDate, Tavelin.FollowupDate, "
    "Tavelin.Bookmark, Tavelin.Remarks, \"File\".FileNumber, Tavelin.FilePath "
    "FROM Tavelin LEFT JOIN \"File\" ON Tavelin.FileID = \"File\".FileID";
const char *const kOrder = " ORDER BY Tavelin.DocDate, Tavelin.IndexID";
// The last day a date picker offers.
const QDate kLastDay(9999, 12, 31);
} // namespace

// The value is casefolded in SQL as well, so the match ignores case on both sides.
QString defaultLikeOperator() { return QStringLiteral(" LIKE casefold(?)"); }

QString QueryDateText(const QDate &date)
{
    return QLocale().toString(date, QStringLiteral("dd-MMM-yyyy"));
}

SearchQuery BuildSearchQuery(const SearchCriteria &c, const QString &likeOperator)
{
    SearchQuery q;
    QStringList conditions;

    // Compares the stored id with the box's item data, while the summary uses the box's text.
    auto choice = [&](const SearchCriteria::Choice &box, const char *condition, const QString &piece) {
        if (!box.selected)
            return;
        conditions << QString::fromLatin1(condition);
        q.params << box.id;
        q.queryText += piece + TrimSpaces(box.text);
    };
    auto contains = [&](const QString &typed, const char *column, const QString &piece) {
        const QString text = TrimSpaces(typed);
        if (text.isEmpty())
            return;
        // One placeholder per condition, matched by the single value pushed next.
        conditions << QStringLiteral("casefold(%1)").arg(QLatin1String(column)) + likeOperator;
        // '%' and '_' typed by the user stay wildcards.
        q.params << QStringLiteral("%") + FixQuote(text) + QStringLiteral("%");
        q.queryText += piece + text;
    };
    auto range = [&](const QDate &from, const QDate &to, const char *column, const QString &piece) {
        if (!from.isValid())
            return;
        // A missing end day makes a one-day range; a missing start ignores the end.
        const QDate end = to.isValid() ? to : from;
        // A stored day may carry a time after it, so the range ends before
        // the day after its last day; compared on the column itself, so that
        // the date's index serves. The last day there is has no day after it.
        if (end < kLastDay) {
            // Example: 1 to 3 March 2010 gives DocDate >= 1 March AND DocDate < 4 March.
            conditions << QStringLiteral("%1 >= ? AND %1 < ?").arg(QLatin1String(column));
            q.params << from << end.addDays(1);
        } else {
            conditions << QStringLiteral("%1 >= ?").arg(QLatin1String(column));
            q.params << from;
        }
        q.queryText += piece + QueryDateText(from) + QStringLiteral(" and ") + QueryDateText(end);
    };
    // The first caption takes no leading space, the others one on each side, so the pieces run
    // together as one line.
    auto caption = [](const QString &label) { return TrimSpaces(label) + QLatin1Char(' '); };
    auto spaced = [](const QString &label) { return QLatin1Char(' ') + TrimSpaces(label) + QLatin1Char(' '); };

    choice(c.docType, "Tavelin.TypeID = ?", caption(c.captionDocType));
    choice(c.docCategory, "Tavelin.CatID = ?", spaced(c.captionDocCategory));
    choice(c.docSubCategory, "Tavelin.SubCatID = ?", spaced(c.captionDocSubCat));
    choice(c.docChildCategory, "Tavelin.ChildCatID = ?", spaced(c.captionDocChildCat));
    contains(c.title1, "Tavelin.Title1", spaced(c.captionTitle1));
    contains(c.title2, "Tavelin.Title2", spaced(c.captionTitle2));
    contains(c.bookmark, "Tavelin.Bookmark", QStringLiteral(" Bookmark : "));
    contains(c.remarks, "Tavelin.Remarks", QStringLiteral(" Remarks : "));
    range(c.docFrom, c.docTo, "Tavelin.DocDate", QStringLiteral(" Document date between : "));
    range(c.followUpFrom, c.followUpTo, "Tavelin.FollowupDate", QStringLiteral(" Follow-up date between : "));
    choice(c.fileNo, "Tavelin.FileID = ?", QStringLiteral(" File Number : "));

    q.sql = QString::fromLatin1(kSelect);
    // With no condition, WHERE is left out.
    if (!conditions.isEmpty())
        q.sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    q.sql += QString::fromLatin1(kOrder);
    return q;
}
