/*
 * Keeps the logged-in user's id and rights text, the letter-and-digit substitution used for stored
 * user names, and the login's rights lookup. GetUserRights runs the caller's query, checks that
 * the four expected columns exist, and reads the first row. It then maps that row's flags to a
 * level name and stores the id in gUserID only after every check has passed.
 */
#include "data/Rights.h"

#include "data/Connection.h"
#include "platform/MessageBox.h"

qint16 gUserID = 0;
QString gUserRights;

QString ScrambleText(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        const ushort u = c.unicode();
        // Example: "Ab9" becomes "No0", and applying it again gives "Ab9" back.
        if (u >= 'A' && u <= 'Z')
            c = QChar(ushort('A' + (u - 'A' + 13) % 26));
        else if (u >= 'a' && u <= 'z')
            c = QChar(ushort('a' + (u - 'a' + 13) % 26));
        else if (u >= '0' && u <= '9')
            c = QChar(ushort('9' - (u - '0')));
    }
    return out;
}

namespace {
// A flag counts only when it holds the number 1.
bool flagSet(const QVariant &v, bool *ok)
{
    // Null reads as an unset flag and leaves *ok alone. A non-numeric value sets *ok to false, and
    // any number other than 1, e.g. 2, is unset.
    if (v.isNull())
        return false;
    bool numeric = false;
    const qlonglong n = v.toLongLong(&numeric);
    if (!numeric) {
        *ok = false;
        return false;
    }
    return n == 1;
}
} // namespace

std::optional<QString> GetUserRights(const QString &sql, const QVariantList &params)
{
    RecordSet rs;
    QString error;
    if (!rs.open(gConnection, sql, params, &error)) {
        Msg::exclamation(error);
        return std::nullopt;
    }
    if (!rs.next())
        return std::nullopt;

    for (const char *column : {"UserID", "View", "Save", "Modify"}) {
        if (!rs.hasColumn(QString::fromLatin1(column))) {
            Msg::exclamation(QStringLiteral("Item cannot be found in the collection corresponding to the requested name or ordinal."));
            return std::nullopt;
        }
    }
    bool ok = true;
    const bool view = flagSet(rs.value(QStringLiteral("View")), &ok);
    const bool save = flagSet(rs.value(QStringLiteral("Save")), &ok);
    const bool modify = flagSet(rs.value(QStringLiteral("Modify")), &ok);
    bool idOk = false;
    const qlonglong id = rs.value(QStringLiteral("UserID")).toLongLong(&idOk);
    if (!ok || !idOk) {
        Msg::exclamation(QStringLiteral("Type mismatch"));
        return std::nullopt;
    }
    if (id < -32768 || id > 32767) {
        Msg::exclamation(QStringLiteral("Overflow"));
        return std::nullopt;
    }
    QString level;
    // The first set flag decides, in the order View, Save, Modify, so View together with Modify
    // gives "User". With no flag set the level is an empty string, which is still a value.
    if (view)
        level = QStringLiteral("User");
    else if (save)
        level = QStringLiteral("Save");
    else if (modify)
        level = QStringLiteral("Modify");
    gUserID = static_cast<qint16>(id);
    rs.close();
    return level;
}
