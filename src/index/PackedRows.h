#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <initializer_list>
#include <limits>
#include <vector>

// Rows of a long list held packed: per row an identifier, two days and one
// block with the row's texts in UTF-8, so that a million rows cost little more
// than their texts. Every row has the same number of texts.
class PackedRows
{
public:
    explicit PackedRows(int textCount = 0) : m_textCount(textCount) {}

    // Adds a row; texts holds textCount UTF-8 texts.
    void append(qint32 id, const QDate &day1, const QDate &day2, std::initializer_list<QByteArrayView> texts);
    int size() const { return int(m_rows.size()); }
    int textCount() const { return m_textCount; }
    qint32 id(int row) const { return m_rows[size_t(row)].id; }
    QDate day1(int row) const { return day(m_rows[size_t(row)].day1); }
    QDate day2(int row) const { return day(m_rows[size_t(row)].day2); }
    QString text(int row, int which) const;

private:
    static constexpr qint32 kNoDay = std::numeric_limits<qint32>::min();
    static QDate day(qint32 julian) { return julian == kNoDay ? QDate() : QDate::fromJulianDay(julian); }
    struct Packed
    {
        qint32 id;
        qint32 day1;
        qint32 day2;
        quint32 chunk;
        quint32 offset;
    };
    static constexpr qsizetype kChunk = 1 << 20;
    int m_textCount;
    std::vector<Packed> m_rows;
    std::vector<QByteArray> m_chunks; // blocks of texts, each row's texts whole in one block
};
