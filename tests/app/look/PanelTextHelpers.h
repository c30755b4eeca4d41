#pragma once

#include "app/look/StyledText.h"

#include <QColor>
#include <QList>
#include <QString>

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

} // namespace brivane::test
