#pragma once
#include <QDate>
#include <QString>
#include <QVariantList>

// What the search window's fields hold at the moment of a search.
struct SearchCriteria
{
    // A drop-down box: whether an entry is selected, its item data and text.
    struct Choice
    {
        bool selected = false;
        int id = 0;
        QString text;
    };

    Choice docType, docCategory, docSubCategory, docChildCategory, fileNo;
    QString title1, title2, bookmark, remarks; // as typed
    QDate docFrom, docTo;                      // invalid: no date
    QDate followUpFrom, followUpTo;

    // The captions the labels show.
    QString captionDocType, captionDocCategory, captionDocSubCat, captionDocChildCat;
    QString captionTitle1, captionTitle2;
};

// The search statement with its values, and the readable criteria text.
struct SearchQuery
{
    QString sql;
    QVariantList params;
    QString queryText;
};

// The "contains" comparison for SQLite; the window takes the connection's own.
QString defaultLikeOperator();

// One SELECT over Tavelin joined with the paper-file register: columns
// IndexID, Title1, Title2, DocDate, FollowupDate, Bookmark, Remarks,
// FileNumber, FilePath; oldest document date first. likeOperator is the
// comparison put after "casefold(column)", holding one parameter.
SearchQuery BuildSearchQuery(const SearchCriteria &criteria, const QString &likeOperator);

// A day as the criteria text writes it: "01-Jan-2010".
QString QueryDateText(const QDate &date);
