#include "data/Passwords.h"

#include <QByteArray>
#include <sodium.h>

namespace Passwords {
namespace {
bool ready()
{
    static const bool ok = sodium_init() >= 0;
    return ok;
}
} // namespace

bool hash(const QString &password, QString *hashed)
{
    if (!ready())
        return false;
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, pw.constData(), static_cast<unsigned long long>(pw.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return false;
    *hashed = QString::fromLatin1(out);
    return true;
}

bool verify(const QString &password, const QString &hashed)
{
    if (!ready() || hashed.isEmpty())
        return false;
    const QByteArray pw = password.toUtf8();
    const QByteArray h = hashed.toLatin1();
    return crypto_pwhash_str_verify(h.constData(), pw.constData(),
                                    static_cast<unsigned long long>(pw.size())) == 0;
}

} // namespace Passwords
