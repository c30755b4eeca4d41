#include "core/foundation/TextUnits.h"

#include <QChar>
#include <QTextBoundaryFinder>

namespace brivane {

qsizetype graphemeCount(QStringView text)
{
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString graphemePrefix(QStringView text, qsizetype count)
{
    if (count <= 0 || text.isEmpty())
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype seen = 0;
    qsizetype position = 0;
    while (seen < count) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1)
            break;
        position = next;
        ++seen;
    }
    return text.left(position).toString();
}

qsizetype scalarCount(QStringView text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

QString scalarPrefix(QStringView text, qsizetype count)
{
    qsizetype seen = 0;
    qsizetype i = 0;
    while (i < text.size() && seen < count) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        ++i;
        ++seen;
    }
    return text.left(i).toString();
}

namespace {

template <class Predicate>
QString trimWith(QStringView text, Predicate trims)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && trims(text[begin]))
        ++begin;
    while (end > begin && trims(text[end - 1]))
        --end;
    return text.mid(begin, end - begin).toString();
}

} // namespace

QString trimSpacesAndTabs(QStringView text)
{
    return trimWith(text, [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; });
}

QString trimSeparatorsAndControls(QStringView text)
{
    return trimWith(text, [](QChar c) {
        const char16_t u = c.unicode();
        if ((u >= 0x09 && u <= 0x0D) || u == 0x85)
            return true;
        const auto category = c.category();
        return category == QChar::Separator_Space || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph;
    });
}

bool isAlphanumericScalar(char32_t scalar)
{
    return QChar::isLetterOrNumber(scalar) || QChar::isMark(scalar);
}

} // namespace brivane
