#include "core/insights/StreamLineSplitter.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace brivane;

namespace stream_line_splitter_test {

// Feeds the pieces and returns every line, the unterminated last one included.
QList<QByteArray> split(const QList<QByteArray> &pieces)
{
    StreamLineSplitter splitter;
    QList<QByteArray> lines;
    for (const QByteArray &piece : pieces) {
        splitter.push(piece);
        while (splitter.hasLine())
            lines.append(splitter.takeLine());
    }
    splitter.finish();
    while (splitter.hasLine())
        lines.append(splitter.takeLine());
    return lines;
}

TEST(StreamLineSplitter, EndsLinesAtLfCrlfAndCrOnly)
{
    struct Case {
        QList<QByteArray> pieces;
        QList<QByteArray> lines;
    };
    const QByteArray separator = QByteArray("a\xE2\x80\xA8" "b"); // U+2028 inside a line
    const Case cases[] = {
        {{"a\nb\r\nc\rd"}, {"a", "b", "c", "d"}},
        {{"a\r", "\nb\n"}, {"a", "b"}}, // CRLF split across pieces is one line end
        {{"a\r", "b\n"}, {"a", "b"}},
        {{"a\r\r\nb"}, {"a", "", "b"}},
        {{"da", "ta: 1", "\n\n"}, {"data: 1", ""}},
        {{separator + "\n"}, {separator}},
        {{"", "x"}, {"x"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(split(c.pieces), c.lines) << c.pieces.join('|').toStdString();
}

TEST(StreamLineSplitter, DropsLinesOfTheLimitOrLonger)
{
    const qsizetype limit = StreamLineSplitter::maxLineBytes;
    const QByteArray fits(limit - 1, 'x');
    const QByteArray tooLong(limit, 'y');
    // Delivered in small pieces, as a stream does; the long line never is held whole.
    QList<QByteArray> pieces;
    const QByteArray all = fits + "\n" + tooLong + tooLong + "\r\n" + "after";
    for (qsizetype at = 0; at < all.size(); at += 4096)
        pieces.append(all.mid(at, 4096));
    const QList<QByteArray> lines = split(pieces);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(0).size(), limit - 1);
    EXPECT_EQ(lines.at(1), "after");
    EXPECT_EQ(split({tooLong}), QList<QByteArray> {}); // unterminated at the end too
}

} // namespace stream_line_splitter_test
