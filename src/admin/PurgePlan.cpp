#include "admin/PurgePlan.h"

#include "platform/DurableFiles.h"
#include "platform/Environment.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>

namespace {

// A plan file: the magic line, the version, the content, then the SHA-256
// of everything before it. A file cut short or changed fails the sum.
const QByteArray kMagic = QByteArrayLiteral("Tavelin purge plan\n");
constexpr quint32 kVersion = 1;
constexpr int kSumSize = 32;
constexpr auto kStreamVersion = QDataStream::Qt_6_0;
const QString kEnding = QStringLiteral(".plan");

QByteArray checksum(QByteArrayView data) { return QCryptographicHash::hash(data, QCryptographicHash::Sha256); }

} // namespace

PurgePlan::Database PurgePlan::DatabaseOf(const DbSettings &settings, QString *error)
{
    Database db;
    if (settings.isPostgres()) {
        db.key = QStringLiteral("postgresql\n%1\n%2\n%3").arg(settings.host).arg(settings.port).arg(settings.name);
        db.name = QStringLiteral("%1 (%2:%3)").arg(settings.name, settings.host).arg(settings.port);
        return db;
    }
    const QString file = QFileInfo(settings.file).absoluteFilePath();
    struct stat info;
    if (::stat(QFile::encodeName(file).constData(), &info) != 0) {
        *error = DurableFiles::SystemError(file, errno);
        return db;
    }
    db.key = QStringLiteral("sqlite\n%1\n%2").arg(quint64(info.st_dev)).arg(quint64(info.st_ino));
    db.name = QDir::toNativeSeparators(file);
    return db;
}

QString PurgePlan::Folder() { return QDir(Env::dataFolder()).filePath(QStringLiteral("Purges")); }

QString PurgePlan::FileFor(const Database &database)
{
    const QByteArray hash = QCryptographicHash::hash(database.key.toUtf8(), QCryptographicHash::Sha256);
    return QDir(Folder()).filePath(QString::fromLatin1(hash.left(16).toHex()) + kEnding);
}

QStringList PurgePlan::List(QString *error)
{
    QStringList files;
    const QString folder = Folder();
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir) {
        if (errno != ENOENT)
            *error = DurableFiles::SystemError(folder, errno);
        return files;
    }
    errno = 0;
    while (const dirent *entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name.endsWith(kEnding) && name.size() > kEnding.size())
            files << QDir(folder).filePath(name);
    }
    if (errno != 0)
        *error = DurableFiles::SystemError(folder, errno);
    ::closedir(dir);
    files.sort();
    return files;
}

bool PurgePlan::Write(QString *error) const
{
    // The folder is owner-only, like the rest of the data folder; a new
    // folder's entry goes to the disk too.
    const QString folder = Folder();
    QDir().mkpath(Env::dataFolder());
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) == 0) {
        if (!DurableFiles::Sync(QFileInfo(folder).absolutePath(), true, error))
            return false;
    } else if (errno != EEXIST) {
        *error = DurableFiles::SystemError(folder, errno);
        return false;
    }

    // Written in pieces, the sum taken as they go: a plan of many files is
    // never held twice in memory.
    DurableFiles::WholeFile file(FileFor(database));
    if (!file.open(error))
        return false;
    QCryptographicHash sum(QCryptographicHash::Sha256);
    QByteArray piece;
    QDataStream out(&piece, QIODevice::WriteOnly);
    out.setVersion(kStreamVersion);
    const auto put = [&](bool last) {
        if (!last && piece.size() < 256 * 1024)
            return true;
        sum.addData(piece);
        const bool written = file.write(piece, error);
        out.device()->seek(0);
        piece.truncate(0);
        return written;
    };
    out.writeRawData(kMagic.constData(), int(kMagic.size()));
    out << kVersion << database.key.toUtf8() << database.name.toUtf8() << qint64(cutoff.toJulianDay())
        << quint64(files.size());
    for (const File &f : files) {
        out << f.path.toUtf8() << f.device << f.inode << quint32(f.indexIds.size());
        for (const qint32 id : f.indexIds)
            out << id;
        if (!put(false))
            return false;
    }
    return put(true) && file.write(sum.result(), error) && file.commit(error);
}

PurgePlan::ReadResult PurgePlan::Read(const QString &file, PurgePlan *plan, QString *error)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        if (in.error() == QFileDevice::OpenError && !QFileInfo::exists(file))
            return ReadResult::Missing;
        *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(file), in.errorString());
        return ReadResult::Unreadable;
    }
    const QByteArray data = in.readAll();
    const auto unreadable = [&](const QString &reason) {
        *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(file), reason);
        return ReadResult::Unreadable;
    };
    if (in.error() != QFileDevice::NoError)
        return unreadable(in.errorString());
    if (!data.startsWith(kMagic))
        return unreadable(QStringLiteral("not a purge plan"));

    QDataStream stream(data);
    stream.setVersion(kStreamVersion);
    stream.skipRawData(int(kMagic.size()));
    quint32 version = 0;
    stream >> version;
    if (stream.status() != QDataStream::Ok)
        return unreadable(QStringLiteral("cut short"));
    if (version != kVersion)
        return unreadable(QStringLiteral("a plan of version %1, which this program does not know").arg(version));
    if (data.size() < kMagic.size() + kSumSize
        || checksum(QByteArrayView(data).first(data.size() - kSumSize)) != QByteArrayView(data).last(kSumSize))
        return unreadable(QStringLiteral("cut short or damaged"));

    PurgePlan read;
    QByteArray key, name;
    qint64 day = 0;
    quint64 count = 0;
    stream >> key >> name >> day >> count;
    read.database.key = QString::fromUtf8(key);
    read.database.name = QString::fromUtf8(name);
    read.cutoff = QDate::fromJulianDay(day);
    // Each file takes at least 24 bytes: a count larger than the data is damage.
    if (stream.status() != QDataStream::Ok || count > quint64(data.size()) / 24)
        return unreadable(QStringLiteral("cut short or damaged"));
    read.files.reserve(size_t(count));
    for (quint64 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
        File f;
        QByteArray path;
        quint32 ids = 0;
        stream >> path >> f.device >> f.inode >> ids;
        if (ids > quint32(data.size()) / 4)
            return unreadable(QStringLiteral("cut short or damaged"));
        f.path = QString::fromUtf8(path);
        f.indexIds.reserve(qsizetype(ids));
        for (quint32 j = 0; j < ids; ++j) {
            qint32 id = 0;
            stream >> id;
            f.indexIds << id;
        }
        read.files.push_back(std::move(f));
    }
    if (stream.status() != QDataStream::Ok || stream.device()->pos() != data.size() - kSumSize)
        return unreadable(QStringLiteral("cut short or damaged"));
    *plan = std::move(read);
    return ReadResult::Read;
}

bool PurgePlan::Remove(const QString &file, QString *error) { return DurableFiles::Remove(file, error); }
