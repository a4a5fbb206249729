/*
 * Writes, reads, lists and removes the plan files that record what a purge set aside, one file per
 * database in the "Purges" folder of the data folder, named by a hash of the database's identity
 * or key. Write streams the header, the folders and the files through a QDataStream into a buffer
 * that goes to a DurableFiles::WholeFile whenever it reaches 256 KiB and once more at the end,
 * feeding a running SHA-256 that is appended last. Read checks the magic line and the version, and
 * for a whole read the trailing sum, before parsing either layout; it holds every count to what
 * the data's size could contain. Write and Read both set the plan's stamp, and Remove deletes the
 * file only while that stamp still matches.
 */
#include "admin/PurgePlan.h"

#include "admin/PurgeSteps.h"
#include "platform/DurableFiles.h"
#include "platform/Environment.h"
#include "platform/FileIdentity.h"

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
//   version 1: key, name, cut-off, files (path, device, inode, IndexIDs)
//   version 2: identity, key, path, name, cut-off, folders (inode, file
//              system), files (path, inode, size, modified, folder, IndexIDs)
const QByteArray kMagic = QByteArrayLiteral("Tavelin purge plan\n");
constexpr quint32 kVersion = 2;
constexpr int kSumSize = 32;
constexpr auto kStreamVersion = QDataStream::Qt_6_0;
const QString kEnding = QStringLiteral(".plan");
const QString kWorkEnding = QStringLiteral(".plan.partial");

// SHA-256 gives 32 bytes, the size kSumSize expects at the end of a plan file.
QByteArray checksum(QByteArrayView data) { return QCryptographicHash::hash(data, QCryptographicHash::Sha256); }

// The device, inode, size and modification time together tell one written file from another
// written later at the same path.
PurgePlan::Stamp stampOf(const FileIdentity::Identity &id) { return {id.device, id.inode, id.size, id.modifiedNs}; }

// DatabaseOf starts every SQLite key with this line and every PostgreSQL key with "postgresql\n".
bool isSqliteKey(const QString &key) { return key.startsWith(QLatin1String("sqlite\n")); }

} // namespace

// A SQLite plan never matches a PostgreSQL database, or the other way round. Next come the two
// identities, when both are present, and then an equal key or an equal non-empty canonical path.
// For example, a SQLite file copied over to a new inode changes its key, but it still matches by
// its path.
bool PurgePlan::Database::isOf(const Database &current) const
{
    if (isSqliteKey(key) != isSqliteKey(current.key))
        return false;
    // The identity tells, where both have one: the same database however it
    // is reached, and after a restore from its own copy.
    if (!identity.isEmpty() && !current.identity.isEmpty())
        return identity == current.identity;
    return key == current.key || (!path.isEmpty() && path == current.path);
}

// When the SQLite file cannot be examined, the result keeps the identity but has an empty key, so
// isValid() is false; *error is set only in that case.
PurgePlan::Database PurgePlan::DatabaseOf(const DbSettings &settings, const QString &identity, QString *error)
{
    Database db;
    db.identity = identity;
    if (settings.isPostgres()) {
        db.key = QStringLiteral("postgresql\n%1\n%2\n%3").arg(settings.host).arg(settings.port).arg(settings.name);
        db.name = QStringLiteral("%1 (%2:%3)").arg(settings.name, settings.host).arg(settings.port);
        return db;
    }
    // A relative file name in the settings is resolved against the current directory.
    const QString file = QFileInfo(settings.file).absoluteFilePath();
    const FileIdentity::Identity id = FileIdentity::Of(file);
    if (!id.exists()) {
        *error = DurableFiles::SystemError(file, id.error);
        return db;
    }
    // The key uses device and inode, so the same file reached through a link or another spelling
    // of its path gives the same key.
    db.key = QStringLiteral("sqlite\n%1\n%2").arg(id.device).arg(id.inode);
    db.path = QFileInfo(file).canonicalFilePath();
    db.name = QDir::toNativeSeparators(file);
    return db;
}

QString PurgePlan::Folder() { return QDir(Env::dataFolder()).filePath(QStringLiteral("Purges")); }

// The identity is used where there is one, and the key otherwise. The first 16 bytes of its
// SHA-256 become 32 hex digits followed by ".plan", so a database has exactly one plan path, and a
// later plan for it is written to the same path.
QString PurgePlan::FileFor(const Database &database)
{
    const QString name = database.identity.isEmpty() ? database.key : database.identity;
    const QByteArray hash = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256);
    return QDir(Folder()).filePath(QString::fromLatin1(hash.left(16).toHex()) + kEnding);
}

// This gives the same ending that List recognises as kWorkEnding.
QString PurgePlan::WorkFileOf(const QString &planFile) { return planFile + QStringLiteral(".partial"); }

bool PurgePlan::List(QStringList *plans, QStringList *workFiles, QString *error)
{
    plans->clear();
    workFiles->clear();
    const QString folder = Folder();
    // The folder is read directly: a folder that does not exist means there are no plans and is
    // not an error.
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir) {
        if (errno == ENOENT)
            return true;
        *error = DurableFiles::SystemError(folder, errno);
        return false;
    }
    // readdir returns null both at the end of the folder and on an error, so errno is cleared
    // first and is the only way to tell the two apart.
    errno = 0;
    while (const dirent *entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        // The size check skips a name that is nothing but the ending. A ".plan.partial" name does
        // not end in ".plan", so the two kinds never mix.
        if (name.endsWith(kEnding) && name.size() > kEnding.size())
            *plans << QDir(folder).filePath(name);
        else if (name.endsWith(kWorkEnding) && name.size() > kWorkEnding.size())
            *workFiles << QDir(folder).filePath(name);
    }
    // errno is saved before closedir, which may change it.
    const int code = errno;
    ::closedir(dir);
    if (code != 0) {
        *error = DurableFiles::SystemError(folder, code);
        return false;
    }
    plans->sort();
    workFiles->sort();
    return true;
}

bool PurgePlan::Write(QString *error)
{
    // The folder is owner-only, like the rest of the data folder; a new
    // folder's entry goes to the disk too.
    const QString folder = Folder();
    // The data folder is created first, so that mkdir below can fail only because of the plans
    // folder itself; mkdir rather than mkpath sets mode 0700.
    QDir().mkpath(Env::dataFolder());
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) == 0) {
        // Syncing the parent folder makes the new folder's entry durable before any plan is
        // written into it.
        if (!DurableFiles::Sync(QFileInfo(folder).absolutePath(), true, error))
            return false;
    } else if (errno != EEXIST) {
        *error = DurableFiles::SystemError(folder, errno);
        return false;
    }

    // Written in pieces, the sum taken as they go: a plan of many files is
    // never held twice in memory.
    const QString path = FileFor(database);
    DurableFiles::WholeFile file(path);
    if (!file.open(error))
        return false;
    QCryptographicHash sum(QCryptographicHash::Sha256);
    QByteArray piece;
    QDataStream out(&piece, QIODevice::WriteOnly);
    out.setVersion(kStreamVersion);
    int pieces = 0;
    // The lambda holds bytes until there are 256 KiB, unless this is the last call. Each flush
    // adds the piece to the sum, writes it, rewinds the stream's buffer and empties it, so the
    // next record starts at offset 0 again. Each successful flush reports PlanPiece together with
    // the running piece count.
    const auto put = [&](bool last) {
        if (!last && piece.size() < 256 * 1024)
            return true;
        sum.addData(piece);
        const bool written = file.write(piece, error);
        // Emptying the byte array does not move the buffer's position; without the seek, the next
        // record would be written at the old offset.
        out.device()->seek(0);
        piece.truncate(0);
        if (written)
            PurgeSteps::Reached(PurgeSteps::Step::PlanPiece, ++pieces);
        return written;
    };
    // The magic line is written raw, with no length prefix, so that Read can test it with
    // startsWith.
    out.writeRawData(kMagic.constData(), int(kMagic.size()));
    // Each QByteArray field carries its own length prefix from QDataStream; the cut-off day is
    // stored as a qint64 Julian day.
    out << kVersion << database.identity.toUtf8() << database.key.toUtf8() << database.path.toUtf8()
        << database.name.toUtf8() << qint64(cutoff.toJulianDay()) << quint32(folders.size());
    for (const FolderId &f : folders)
        out << f.inode << f.fileSystem;
    out << quint64(files.size());
    // Flushing after each file keeps memory near 256 KiB plus one file's record, however many
    // files there are.
    for (const File &f : files) {
        out << f.path.toUtf8() << f.inode << f.size << f.modifiedNs << f.folder << quint32(f.indexIds.size());
        for (const qint32 id : f.indexIds)
            out << id;
        if (!put(false))
            return false;
    }
    // The sum covers every byte written before it and goes out as 32 raw bytes; commit puts the
    // file in place.
    if (!put(true) || !file.write(sum.result(), error) || !file.commit(error))
        return false;
    // The file is examined by name after the commit, so the stamp describes the file now at the
    // plan's path.
    const FileIdentity::Identity written = FileIdentity::OfName(path);
    if (!written.exists()) {
        *error = DurableFiles::SystemError(path, written.error);
        return false;
    }
    version = kVersion;
    stamp = stampOf(written);
    return true;
}

PurgePlan::ReadResult PurgePlan::Read(const QString &file, PurgePlan *plan, QString *error, Part part)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        // The result is Missing only when opening failed and the file does not exist; any other
        // failure to open is Unreadable.
        if (in.error() == QFileDevice::OpenError && !QFileInfo::exists(file))
            return ReadResult::Missing;
        *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(file), in.errorString());
        return ReadResult::Unreadable;
    }
    // The stamp comes from the open handle, so it describes the bytes actually read, even if the
    // path is replaced in the meantime.
    const FileIdentity::Identity opened = FileIdentity::OfOpen(in.handle());
    if (!opened.exists()) {
        *error = DurableFiles::SystemError(file, opened.error);
        return ReadResult::Unreadable;
    }
    // The header fits in the first bytes; the whole file is checked against
    // its sum.
    const QByteArray data = part == Part::Header ? in.read(64 * 1024) : in.readAll();
    const auto unreadable = [&](const QString &reason) {
        *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(file), reason);
        return ReadResult::Unreadable;
    };
    const QString damaged = QStringLiteral("cut short or damaged");
    if (in.error() != QFileDevice::NoError)
        return unreadable(in.errorString());
    if (!data.startsWith(kMagic))
        return unreadable(QStringLiteral("not a purge plan"));

    QDataStream stream(data);
    stream.setVersion(kStreamVersion);
    stream.skipRawData(int(kMagic.size()));
    PurgePlan read;
    stream >> read.version;
    if (stream.status() != QDataStream::Ok)
        return unreadable(QStringLiteral("cut short"));
    if (read.version != 1 && read.version != kVersion)
        return unreadable(
            QStringLiteral("a plan of version %1, which this program does not know").arg(read.version));
    // For a whole read, the last 32 bytes must equal the SHA-256 of everything before them; data
    // shorter than the magic line plus 32 bytes fails here.
    if (part == Part::Whole
        && (data.size() < kMagic.size() + kSumSize
            || checksum(QByteArrayView(data).first(data.size() - kSumSize)) != QByteArrayView(data).last(kSumSize)))
        return unreadable(damaged);

    QByteArray identity, key, path, name;
    qint64 day = 0;
    // A first-version plan has no identity and no path, so both stay empty until the path is
    // derived below.
    if (read.version == 1)
        stream >> key >> name >> day;
    else
        stream >> identity >> key >> path >> name >> day;
    read.database = {QString::fromUtf8(identity), QString::fromUtf8(key), QString::fromUtf8(path),
                     QString::fromUtf8(name)};
    // A plan of the first version named a SQLite file by its absolute path.
    if (read.version == 1 && isSqliteKey(read.database.key))
        read.database.path = QFileInfo(read.database.name).canonicalFilePath();
    read.cutoff = QDate::fromJulianDay(day);
    read.stamp = stampOf(opened);
    if (stream.status() != QDataStream::Ok)
        return unreadable(damaged);
    if (part == Part::Header) {
        *plan = std::move(read);
        return ReadResult::Read;
    }

    // A count larger than the data could hold is damage: each folder takes
    // 16 bytes, each file at least 24 (first version) or 36.
    if (read.version != 1) {
        quint32 folders = 0;
        stream >> folders;
        // Each folder takes 16 bytes, so a count above the data's size divided by 16 cannot be
        // genuine, and it is rejected before the resize.
        if (stream.status() != QDataStream::Ok || folders > quint64(data.size()) / 16)
            return unreadable(damaged);
        read.folders.resize(folders);
        for (FolderId &f : read.folders)
            stream >> f.inode >> f.fileSystem;
    }
    quint64 count = 0;
    stream >> count;
    // The file count is held to the data's size divided by 24 before reserve. For example, a
    // 2,400-byte file allows at most 100 files.
    if (stream.status() != QDataStream::Ok || count > quint64(data.size()) / 24)
        return unreadable(damaged);
    read.files.reserve(size_t(count));
    // The loop stops at the first stream error; the check after the loop reports it.
    for (quint64 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
        File f;
        QByteArray filePath;
        quint32 ids = 0;
        if (read.version == 1)
            stream >> filePath >> f.device >> f.inode >> ids;
        else
            stream >> filePath >> f.inode >> f.size >> f.modifiedNs >> f.folder >> ids;
        // Each IndexID takes 4 bytes, which bounds ids. In the second version, a file's folder
        // must index into folders; in the first, folder stays 0 and folders stays empty.
        if (ids > quint32(data.size()) / 4 || (read.version != 1 && f.folder >= read.folders.size()))
            return unreadable(damaged);
        f.path = QString::fromUtf8(filePath);
        f.indexIds.reserve(qsizetype(ids));
        for (quint32 j = 0; j < ids; ++j) {
            qint32 id = 0;
            stream >> id;
            f.indexIds << id;
        }
        read.files.push_back(std::move(f));
    }
    // Parsing must end exactly where the sum begins: both leftover bytes and a short read fail.
    if (stream.status() != QDataStream::Ok || stream.device()->pos() != data.size() - kSumSize)
        return unreadable(damaged);
    *plan = std::move(read);
    return ReadResult::Read;
}

bool PurgePlan::Remove(const QString &file, const Stamp &stamp, QString *error)
{
    const FileIdentity::Identity now = FileIdentity::OfName(file);
    // A file that is already gone counts as removed.
    if (now.state == FileIdentity::Identity::State::Missing)
        return true;
    if (!now.exists()) {
        *error = DurableFiles::SystemError(file, now.error);
        return false;
    }
    // A plan written there since is another purge's: it stays.
    if (!(stampOf(now) == stamp))
        return true;
    return DurableFiles::Remove(file, error);
}
