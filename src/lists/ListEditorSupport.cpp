/*
 * Helpers the list editors call while their connection is open: they query through gConnection and
 * leave opening and closing it to the caller. The caption helper reads one row of captions, the
 * duplicate check builds a lookup that ignores case, and the box helpers translate between
 * controls and stored values.
 */
#include "lists/ListEditorSupport.h"

#include "app/ChildWindow.h"
#include "data/FieldCaptions.h"

#include "data/Connection.h"
#include "data/GenMod.h"
#include "platform/ClickComboBox.h"

#include <QLabel>
#include <QLineEdit>

bool ApplyFieldCaptions(QWidget *window, const QList<CaptionLabel> &labels, const char *titleColumn,
                        QString *error)
{
    FieldCaptions captions;
    if (!ReadFieldCaptions(&captions, error))
        return false;
    if (!captions.stored)
        return true; // no row: the design captions stay
    for (const CaptionLabel &c : labels)
        SetCaptionText(c.label, captions.column(c.column) + QStringLiteral(" :"));
    window->setWindowTitle(captions.column(titleColumn));
    return true;
}

bool NameTaken(const char *table, const char *keyColumn, const char *nameColumn, const QString &storedName,
               bool editMode, int recordId, bool *taken, QString *error, NameIndex index)
{
    const QString key = QLatin1String(keyColumn);
    // A digest index is found through the digest; the names themselves are
    // then compared whole.
    const bool digest = index == NameIndex::DigestOnPostgres && gConnection && gConnection->isPostgres();
    // The digest condition is what lets the digest index serve the lookup; the folded comparison
    // then rejects different names whose digests match.
    QString sql = (digest ? QStringLiteral("SELECT %1 FROM %2 WHERE md5(casefold(%3)) = md5(casefold(?)) "
                                           "AND casefold(%3) = casefold(?)")
                          : QStringLiteral("SELECT %1 FROM %2 WHERE casefold(%3) = casefold(?)"))
                      .arg(key, QLatin1String(table), QLatin1String(nameColumn));
    QVariantList params{storedName};
    // The name is bound once per mark: twice in the digest form, once otherwise.
    if (digest)
        params << storedName;
    if (editMode) {
        sql += QStringLiteral(" AND %1 <> ?").arg(key);
        params << recordId;
    }
    RecordSet rs;
    if (!rs.open(gConnection, sql, params, error))
        return false;
    *taken = rs.next();
    return true;
}

void SelectComboById(ClickComboBox *box, const QVariant &id)
{
    // FindComboIndex on an empty box would only report an error; there is
    // nothing to find in it.
    box->setListIndex(box->count() > 0 ? FindComboIndex(id, box) : -1);
}

QString StoredText(const QLineEdit *box)
{
    const QString text = StoredForm(box->text());
    // A null result becomes an empty string, so an empty box is written as empty text.
    return text.isNull() ? QStringLiteral("") : text;
}

