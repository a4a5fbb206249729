#pragma once
#include <QString>
#include <QtGlobal>
#include <utility>

// Whether two paths name one file, however they are spelt: "./", "../",
// doubled slashes, folders reached through links, links to the file. Every
// check of that kind goes through here.
namespace FileIdentity {

struct Identity
{
    enum class State {
        Exists,  // device and inode tell the file
        Missing, // nothing by that name (error: ENOENT or ENOTDIR)
        Unknown, // the path cannot be examined (error: permission, I/O, ...)
    };
    State state = State::Unknown;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0; // modification time, nanoseconds since 1970
    int error = 0;
    bool isDirectory = false;
    bool isLink = false; // only from OfName

    bool exists() const { return state == State::Exists; }
    std::pair<quint64, quint64> key() const { return {device, inode}; }
};

// The file that path names, links followed.
Identity Of(const QString &path);
// The name itself, a link not followed: what a rename moves.
Identity OfName(const QString &path);
// The file open under a descriptor.
Identity OfOpen(int descriptor);

// Whether a and b name one file: the same device and inode where both exist;
// otherwise the same path once each is made absolute, the part of it that
// exists is resolved through its links, and "." and ".." and doubled slashes
// of the rest are removed.
bool SameFile(const QString &a, const QString &b);

// Where path leads, for a file that may not exist: the path made absolute,
// the part of it that exists resolved through its links, "." and ".." and
// doubled slashes of the rest removed; a link at its end that points to
// nothing is followed to the path it names.
QString Resolved(const QString &path);

} // namespace FileIdentity
