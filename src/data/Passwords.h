#pragma once
#include <QString>

// Salted Argon2id password hashes.
namespace Passwords {

bool hash(const QString &password, QString *hashed);
bool verify(const QString &password, const QString &hashed);

} // namespace Passwords
