/*
 * Maps the six columns of table FieldCaptions onto the FieldCaptions struct: reading takes only
 * the first row and trims each text, and replacing leaves exactly one row.
 */
#include "data/FieldCaptions.h"

#include "data/Connection.h"
#include "data/GenMod.h"

namespace {
// Must follow the order of the Column enum, because column() returns text at the same index:
// "DocSubCat" is at index 2, FieldCaptions::DocSubCat.
const char *const kColumns[FieldCaptions::Count] = {"DocType", "DocCat", "DocSubCat",
                                                    "DocChildCat", "DocTitle1", "DocTitle2"};
} // namespace

QString FieldCaptions::column(const char *name) const
{
    for (int i = 0; i < Count; ++i)
        if (qstrcmp(kColumns[i], name) == 0)
            return text[i];
    return QString();
}

bool ReadFieldCaptions(FieldCaptions *captions, QString *error)
{
    *captions = FieldCaptions();
    RecordSet rs;
    if (!rs.open(gConnection,
                 QStringLiteral("SELECT DocType, DocCat, DocSubCat, DocChildCat, DocTitle1, DocTitle2 "
                                "FROM FieldCaptions"),
                 {}, error))
        return false;
    // An empty table is no failure: stored stays false and every text stays empty.
    if (!rs.next())
        return true;
    captions->stored = true;
    for (int i = 0; i < FieldCaptions::Count; ++i)
        captions->text[i] = TrimSpaces(rs.value(i).toString());
    return true;
}

bool ReplaceFieldCaptions(const QString (&texts)[FieldCaptions::Count], QString *error)
{
    // Every row is deleted first, so the single insert leaves exactly one row.
    if (!gConnection->execute(QStringLiteral("DELETE FROM FieldCaptions"), {}, error))
        return false;
    QVariantList values;
    for (const QString &t : texts)
        values << t;
    return gConnection->execute(QStringLiteral("INSERT INTO FieldCaptions (DocType, DocCat, DocSubCat, DocChildCat, "
                                               "DocTitle1, DocTitle2) VALUES (?, ?, ?, ?, ?, ?)"),
                                values, error);
}
