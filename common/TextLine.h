// CTextLine: a line of UTF-16 text built piece by piece in storage kept from one line to the next.
#pragma once

#include <QString>

#include <algorithm>

// Appending to a QString goes through its out-of-line resize for every piece,
// and a line of fifty fields pays that a hundred times (the field and its
// separator). The line keeps its string sized past the text and counts the
// units in use itself, so a piece costs a comparison and a copy.
class CTextLine
{
public:
    // Starts a new line in the storage of the last one.
    void Clear() { m_n = 0; }
    qsizetype Size() const { return m_n; }
    // Drops the units past the first n.
    void Truncate(qsizetype n) { m_n = std::min(m_n, n); }
    // The units in use; valid until the next piece is added.
    const char16_t* Data() const { return m_n > 0 ? m_pData : u""; }

    // Room for n more units at the end, uninitialised; returns where they go.
    char16_t* Extend(qsizetype n)
    {
        if (n > m_str.size() - m_n)
            Grow(n);
        char16_t* p = m_pData + m_n;
        m_n += n;
        return p;
    }
    void Append(char16_t ch) { *Extend(1) = ch; }
    void Append(const QString& str)
    {
        const qsizetype n = str.size();
        std::copy_n(str.utf16(), n, Extend(n));
    }

    QString ToString() const { return QString(reinterpret_cast<const QChar*>(Data()), m_n); }

private:
    void Grow(qsizetype n)
    {
        m_str.resize(std::max<qsizetype>(2 * m_str.size(), m_n + n + 256));
        m_pData = reinterpret_cast<char16_t*>(m_str.data());
    }

    QString m_str;
    char16_t* m_pData = nullptr;
    qsizetype m_n = 0;
};
