/*
 * Stores rows as fixed-size records that point into large byte blocks, where each row's texts sit
 * back to back, each prefixed by its length in seven-bit groups; text walks those prefixes to
 * reach the wanted text.
 */
#include "index/PackedRows.h"

#include <algorithm>

void PackedRows::append(qint32 id, const QDate &day1, const QDate &day2,
                        std::initializer_list<QByteArrayView> texts)
{
    Q_ASSERT(int(texts.size()) == m_textCount);
    // Each text: its length, seven bits a byte, then its bytes.
    qsizetype size = 0;
    // Five bytes is the most a 32-bit length needs in seven-bit groups, so size bounds the row's
    // bytes.
    for (const QByteArrayView &t : texts)
        size += t.size() + 5;
    // A row that would exceed the reserved capacity starts a new block, so block data is not
    // reallocated and a row never spans blocks.
    if (m_chunks.empty() || m_chunks.back().size() + size > m_chunks.back().capacity()) {
        QByteArray chunk;
        chunk.reserve(std::max(kChunk, size));
        m_chunks.push_back(std::move(chunk));
    }
    QByteArray &chunk = m_chunks.back();
    // Invalid days are stored as kNoDay, which day() maps back to an invalid QDate.
    auto julian = [](const QDate &d) { return d.isValid() ? qint32(d.toJulianDay()) : kNoDay; };
    m_rows.push_back(Packed{id, julian(day1), julian(day2), quint32(m_chunks.size() - 1), quint32(chunk.size())});
    for (const QByteArrayView &t : texts) {
        quint32 n = quint32(t.size());
        // Low bits come first, with the high bit set on all but the last byte: 300 is written as
        // 0xAC then 0x02.
        while (n >= 0x80) {
            chunk.append(char((n & 0x7F) | 0x80));
            n >>= 7;
        }
        chunk.append(char(n));
        chunk.append(t);
    }
}

QString PackedRows::text(int row, int which) const
{
    if (which < 0 || which >= m_textCount)
        return QString();
    const Packed &r = m_rows[size_t(row)];
    const char *p = m_chunks[r.chunk].constData() + r.offset;
    // Earlier texts are skipped by their lengths; which was already checked, so the loop stops
    // there.
    for (int i = 0;; ++i) {
        quint32 n = 0;
        for (int shift = 0;; shift += 7) {
            const auto b = static_cast<unsigned char>(*p++);
            n |= quint32(b & 0x7F) << shift;
            if (!(b & 0x80))
                break;
        }
        if (i == which)
            return QString::fromUtf8(p, qsizetype(n));
        p += n;
    }
}
