#pragma once
#include <QString>
#include <functional>

// Salted Argon2id password hashes.
namespace Passwords {

bool hash(const QString &password, QString *hashed);
bool verify(const QString &password, const QString &hashed);
// Spends what verify spends on a stored password, against a fixed hash of
// the same cost, and answers false: the login of a name that does not exist
// takes as long as a wrong password.
bool verifyUnknownUser(const QString &password);

// Tests watch the work done here: the handler is called at each hash, and
// where libsodium has run a verification against a hash that it reads (the
// Argon2 work itself, not the call of verify). An empty handler stops the
// watching.
enum class Work { Hash, Verify };
using Watcher = std::function<void(Work)>;
void setWatcher(Watcher watcher);

} // namespace Passwords
