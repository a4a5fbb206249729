#include "app/SingleInstance.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

SingleInstance::SingleInstance() = default;
SingleInstance::~SingleInstance() = default;

QString SingleInstance::lockFilePath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return QDir(folder).filePath(QStringLiteral("tavelin.lock"));
}

bool SingleInstance::acquire()
{
    m_lock = std::make_unique<QLockFile>(lockFilePath());
    // Only a lock whose process has gone is stale, however old it is.
    m_lock->setStaleLockTime(0);
    return m_lock->tryLock(0);
}
