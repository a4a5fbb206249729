#pragma once
// What the benchmark programs share: a small deterministic generator, so that
// every run builds the same data, the median, and this process's memory figures.
#include <QFile>
#include <QList>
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

} // namespace Bench
