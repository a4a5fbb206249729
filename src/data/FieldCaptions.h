#pragma once
#include <QString>

// The captions under which the classification levels and the two titles are
// shown: the first row of FieldCaptions, each text trimmed.
struct FieldCaptions
{
    enum Column { DocType, DocCat, DocSubCat, DocChildCat, DocTitle1, DocTitle2, Count };

    bool stored = false; // false while the table holds no row
    QString text[Count];

    // By column name ("DocCat", ...); empty for an unknown name.
    QString column(const char *name) const;
};

// Reads the captions on gConnection; false with *error when the query fails.
bool ReadFieldCaptions(FieldCaptions *captions, QString *error);

// Replaces every row of FieldCaptions with one row of these texts (stored
// as given), on gConnection inside the caller's transaction.
bool ReplaceFieldCaptions(const QString (&texts)[FieldCaptions::Count], QString *error);
