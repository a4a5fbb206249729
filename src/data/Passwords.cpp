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

// libsodium's verification: the Argon2 work that a login spends. The
// watcher sees it where it runs, and only against a hash that libsodium
// reads, since it answers at once for any other text.
int argon2Verify(const QByteArray &hashed, const QByteArray &pw)
{
    const int matched = crypto_pwhash_str_verify(hashed.constData(), pw.constData(),
                                                 static_cast<unsigned long long>(pw.size()));
    if (g_watcher
        && crypto_pwhash_str_needs_rehash(hashed.constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                          crypto_pwhash_MEMLIMIT_INTERACTIVE)
            != -1)
        watch(Work::Verify);
    return matched;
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
    if (!ready())
        return false;
    const QByteArray pw = password.toUtf8();
    const QByteArray h = hashed.toLatin1();
    // A stored value that is no hash (empty, or written by another program)
    // is refused at the cost of a real verification, so that the time does
    // not tell that the name exists.
    const bool isHash = !h.isEmpty()
        && (crypto_pwhash_argon2id_str_needs_rehash(h.constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                                    crypto_pwhash_MEMLIMIT_INTERACTIVE)
                != -1
            || crypto_pwhash_argon2i_str_needs_rehash(h.constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                                      crypto_pwhash_MEMLIMIT_INTERACTIVE)
                != -1);
    const int matched = argon2Verify(isHash ? h : unknownUserHash(), pw);
    return isHash && matched == 0;
}

bool verifyUnknownUser(const QString &password) { return verify(password, QString()); }

} // namespace Passwords
