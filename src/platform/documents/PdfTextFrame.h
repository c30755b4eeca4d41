#pragma once

#include <QByteArray>
#include <QtEndian>

namespace brivane {

// One message of the PDF text helper to the program that started it, on the helper's
// standard output: a tag byte, then for `opened` the page count and for `text` the length
// and the page's UTF-8 text (32-bit big-endian numbers). The helper writes `opened`,
// `locked` or `unreadable` first, then one `text` or `noText` per page in order.
// Header-only: the helper links nothing of ours.
struct PdfTextFrame {
    enum class Tag : char { opened = 'O', locked = 'L', unreadable = 'U', text = 'T', noText = 'N' };

    Tag tag = Tag::unreadable;
    quint32 pageCount = 0;
    QByteArray text;

    [[nodiscard]] QByteArray encoded() const
    {
        QByteArray bytes(1, static_cast<char>(tag));
        if (tag == Tag::opened)
            appendNumber(bytes, pageCount);
        if (tag == Tag::text) {
            appendNumber(bytes, static_cast<quint32>(text.size()));
            bytes += text;
        }
        return bytes;
    }

    enum class Read { frame, incomplete, invalid };

    // Takes one whole frame off the front of `buffer` into `frame`. `incomplete` leaves the
    // buffer as it is; `invalid` means an unknown tag.
    [[nodiscard]] static Read take(QByteArray &buffer, PdfTextFrame &frame)
    {
        if (buffer.isEmpty())
            return Read::incomplete;
        const auto tag = static_cast<Tag>(buffer.front());
        qsizetype size = 1;
        switch (tag) {
        case Tag::locked:
        case Tag::unreadable:
        case Tag::noText:
            break;
        case Tag::opened:
            size += 4;
            break;
        case Tag::text:
            if (buffer.size() < 5)
                return Read::incomplete;
            size += 4 + static_cast<qsizetype>(number(buffer, 1));
            break;
        default:
            return Read::invalid;
        }
        if (buffer.size() < size)
            return Read::incomplete;
        frame = PdfTextFrame {
            tag, tag == Tag::opened ? number(buffer, 1) : 0, tag == Tag::text ? buffer.mid(5, size - 5) : QByteArray()};
        buffer.remove(0, size);
        return Read::frame;
    }

private:
    static void appendNumber(QByteArray &bytes, quint32 value)
    {
        char encoded[4];
        qToBigEndian(value, encoded);
        bytes.append(encoded, 4);
    }

    static quint32 number(const QByteArray &bytes, qsizetype at)
    {
        return qFromBigEndian<quint32>(bytes.constData() + at);
    }
};

} // namespace brivane
