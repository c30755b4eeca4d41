#pragma once

#include "app/look/StyledText.h"

#include "support/QtPrinters.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>

#include <ostream>

namespace brivane {

// Failures show the text, not the bytes of the value.
inline void PrintTo(const StyledText &text, std::ostream *out)
{
    *out << '"' << text.plainText().toStdString() << "\" in " << text.runs().size() << " runs";
}

} // namespace brivane

namespace brivane::test {

// The runs of a styled text whose colour is `colour`, as texts.
inline QStringList textsInColour(const StyledText &text, const QColor &colour)
{
    QStringList result;
    for (const StyledRun &run : text.runs())
        if (run.character.color == colour)
            result.append(run.text);
    return result;
}

// The paragraphs of a styled text with the style of their first character.
struct Paragraph {
    QString text;
    ParagraphStyle style;
};

inline QList<Paragraph> paragraphs(const StyledText &text)
{
    QList<Paragraph> result;
    const QString plain = text.plainText();
    qsizetype start = 0;
    while (start < plain.size()) {
        qsizetype end = plain.indexOf(u'\n', start);
        end = end < 0 ? plain.size() : end + 1;
        result.append(Paragraph {plain.mid(start, end - start), text.runAt(start)->paragraph});
        start = end;
    }
    return result;
}

// What a document shows: per block its text, whether it lies in a frame, its block format and
// the character formats along it.
inline QStringList describe(const QTextDocument &document)
{
    QStringList lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QString line = block.text() + QStringLiteral(" | frame=")
            + QString::number(block.document()->frameAt(block.position()) != document.rootFrame());
        const QTextBlockFormat format = block.blockFormat();
        line += QStringLiteral(" indent=%1 bottom=%2 height=%3/%4")
                    .arg(format.leftMargin())
                    .arg(format.bottomMargin())
                    .arg(format.lineHeight())
                    .arg(format.lineHeightType());
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat chars = fragment.charFormat();
            line += QStringLiteral(" [%1 %2 %3 %4 %5]")
                        .arg(fragment.text(), chars.foreground().color().name(QColor::HexArgb))
                        .arg(chars.font().weight())
                        .arg(chars.font().pixelSize())
                        .arg(chars.background().style() == Qt::NoBrush
                                ? QStringLiteral("-")
                                : chars.background().color().name(QColor::HexArgb));
        }
        lines.append(line);
    }
    return lines;
}

} // namespace brivane::test
