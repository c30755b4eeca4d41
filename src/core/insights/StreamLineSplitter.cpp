/*
 * Splits a byte stream into lines. push scans each piece for CR and LF, appends the bytes between
 * them to the current line, and moves that line to the queue at each line end. m_afterCR carries a
 * trailing CR into the next piece so that its leading LF is skipped.
 */
#include "core/insights/StreamLineSplitter.h"

#include <algorithm>

namespace brivane {

void StreamLineSplitter::push(QByteArrayView bytes)
{
    const char *at = bytes.data();
    const char *const end = at + bytes.size();
    if (m_afterCR && at != end) {
        m_afterCR = false;
        if (*at == '\n')
            ++at; // the LF of a CRLF whose CR ended the previous piece
    }
    while (at != end) {
        const char *stop = std::find_if(at, end, [](char c) { return c == '\n' || c == '\r'; });
        if (!m_overflow) {
            const qsizetype length = stop - at;
            // The limit counts the line so far plus this run: 499,990 held bytes and 10 more reach
            // 500,000, so the line is dropped.
            if (m_current.size() + length >= maxLineBytes) {
                m_overflow = true;
                m_current.clear();
            } else {
                m_current.append(at, length);
            }
        }
        if (stop == end)
            break;
        endLine();
        if (*stop == '\r') {
            if (stop + 1 == end) {
                m_afterCR = true;
                break;
            }
            if (stop[1] == '\n')
                ++stop;
        }
        at = stop + 1;
    }
}

void StreamLineSplitter::finish()
{
    if (!m_current.isEmpty() || m_overflow)
        endLine();
    m_afterCR = false;
}

QByteArray StreamLineSplitter::takeLine()
{
    QByteArray line = std::move(m_lines.front());
    m_lines.pop_front();
    return line;
}

void StreamLineSplitter::endLine()
{
    if (!m_overflow)
        m_lines.push_back(std::move(m_current));
    m_current = QByteArray();
    m_overflow = false;
}

} // namespace brivane
