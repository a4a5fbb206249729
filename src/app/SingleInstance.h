#pragma once
#include <QString>
#include <memory>

class QLockFile;

// The rule that only one copy of the program runs for a user. The lock file
// lives in the user's runtime folder; a lock left by a crashed copy is stale
// (its process is gone) and is taken over.
class SingleInstance
{
public:
    SingleInstance();
    ~SingleInstance();
    // True when this is the only running copy; keeps the lock until destroyed.
    bool acquire();
    static QString lockFilePath();

private:
    std::unique_ptr<QLockFile> m_lock;
};
