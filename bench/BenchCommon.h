#pragma once
// What the benchmark programs share: a small deterministic generator, so that
// every run builds the same data, the median, and this process's memory figures.
#include <QFile>
#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <algorithm>

namespace Bench {

struct Lcg
{
    explicit Lcg(quint64 seed = 20240601)
        : state(seed)
    {
    }
    quint64 state;
    quint32 next()
    {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return quint32(state >> 33);
    }
    int below(int n) { return int(next() % quint32(n)); }
};

// The median; -1 for no values.
inline double median(QList<double> values)
{
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A figure of this process in KiB from /proc/self/status ("VmHWM" is the
// peak resident memory); -1 when it cannot be read.
inline long statusKb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpression re(QStringLiteral("^%1:\\s*(\\d+)").arg(QLatin1String(field)),
                                QRegularExpression::MultilineOption);
    const auto m = re.match(QString::fromLatin1(f.readAll()));
    return m.hasMatch() ? m.captured(1).toLong() : -1;
}

// One run of the sqlite3 program on the database, fed the script after
// ".timeout 100000" and ".timer on", under /usr/bin/time: each statement's
// ".timer" real time in milliseconds, and the process's peak memory.
struct SqliteRun
{
    bool ok = false;
    QList<double> ms;
    double peakKb = -1;
    QString errors;
};

inline SqliteRun runSqliteTimed(const QString &database, const QString &script)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/time"),
            {QStringLiteral("-f"), QStringLiteral("maxrss=%M"), QStringLiteral("sqlite3"), QStringLiteral("-batch"),
             database});
    p.write((QStringLiteral(".timeout 100000\n.timer on\n") + script).toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(-1);
    SqliteRun run;
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    run.errors = QString::fromUtf8(p.readAllStandardError());
    for (const auto &m : QRegularExpression(QStringLiteral("Run Time: real ([0-9.]+)")).globalMatch(text))
        run.ms << m.captured(1).toDouble() * 1000.0;
    const auto rss = QRegularExpression(QStringLiteral("maxrss=(\\d+)")).match(run.errors);
    if (rss.hasMatch())
        run.peakKb = rss.captured(1).toDouble();
    run.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return run;
}

} // namespace Bench
