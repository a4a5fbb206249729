#include "data/Passwords.h"

#include <QByteArray>
#include <sodium.h>

namespace Passwords {
namespace {
Watcher g_watcher;

bool ready()
{
    static const bool ok = sodium_init() >= 0;
    return ok;
}

void watch(Work work)
{
    if (g_watcher)
        g_watcher(work);
}

bool hashWithoutWatch(const QByteArray &pw, QString *hashed)
{
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, pw.constData(), static_cast<unsigned long long>(pw.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return false;
    *hashed = QString::fromLatin1(out);
    return true;
}

// A hash of no user's password, at the cost hash() gives stored passwords.
// Should that cost change, a hash at the new cost is made once instead.
const QByteArray &unknownUserHash()
{
    static const QByteArray hashed = [] {
        QByteArray fixed = QByteArrayLiteral(
            "$argon2id$v=19$m=65536,t=2,p=1$Yxb0I+Zp1xnhDhnfE6Rq3Q$++OucCXS3kFJiRhgzUKnI0yw4qvdrtYoJqbDwLpgIjo");
        if (crypto_pwhash_str_needs_rehash(fixed.constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                           crypto_pwhash_MEMLIMIT_INTERACTIVE)
            != 0) {
            QString made;
            if (hashWithoutWatch(QByteArrayLiteral("no such user"), &made))
                fixed = made.toLatin1();
        }
        return fixed;
    }();
    return hashed;
}
} // namespace

void setWatcher(Watcher watcher) { g_watcher = std::move(watcher); }

bool hash(const QString &password, QString *hashed)
{
    if (!ready())
        return false;
    watch(Work::Hash);
    return hashWithoutWatch(password.toUtf8(), hashed);
}

bool verify(const QString &password, const QString &hashed)
{
    if (!ready() || hashed.isEmpty())
        return false;
    watch(Work::Verify);
    const QByteArray pw = password.toUtf8();
    const QByteArray h = hashed.toLatin1();
    return crypto_pwhash_str_verify(h.constData(), pw.constData(),
                                    static_cast<unsigned long long>(pw.size())) == 0;
}

bool verifyUnknownUser(const QString &password)
{
    if (!ready())
        return false;
    watch(Work::Verify);
    const QByteArray pw = password.toUtf8();
    [[maybe_unused]] const int matched = crypto_pwhash_str_verify(unknownUserHash().constData(), pw.constData(),
                                                                  static_cast<unsigned long long>(pw.size()));
    return false;
}

} // namespace Passwords
