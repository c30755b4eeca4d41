#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <deque>

namespace brivane {

// Cuts a streamed reply body into lines as the bytes arrive. Lines end at LF, CRLF or CR
// (never at U+2028 or U+2029); a CRLF split across two pieces is still one line end.
// A line of `maxLineBytes` or more is dropped whole: the splitter never holds more than
// that of one line and discards the rest up to the next line end.
class StreamLineSplitter
{
public:
    static constexpr qsizetype maxLineBytes = 500'000;

    // Appends the piece; the complete lines it finished become available.
    void push(QByteArrayView bytes);
    // The end of the body: an unterminated last line becomes available.
    void finish();

    [[nodiscard]] bool hasLine() const { return !m_lines.empty(); }
    // The oldest available line without its terminator. Only call when hasLine().
    [[nodiscard]] QByteArray takeLine();

private:
    void endLine();

    std::deque<QByteArray> m_lines;
    QByteArray m_current;
    bool m_overflow = false; // the current line is being discarded
    bool m_afterCR = false; // the previous byte ended a line with CR
};

} // namespace brivane
