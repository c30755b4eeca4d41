#include "app/kit/StudyBlock.h"

#include "core/foundation/TextUnits.h"
#include "core/foundation/UnicodeRegex.h"

#include <optional>

namespace brivane {

namespace {

// A separator row under a table's header: optional pipe, at least three hyphens with
// optional alignment colons, then a pipe, each part after optional white space. A scan: as a
// regular expression it backtracks over every way to split a long run of spaces.
bool isSeparatorRow(QStringView line)
{
    qsizetype i = 0;
    const auto skipSpace = [&] {
        while (i < line.size() && line[i].isSpace())
            ++i;
    };
    const auto take = [&](char16_t c) {
        if (i < line.size() && line[i] == c)
            ++i;
    };
    skipSpace();
    take(u'|');
    skipSpace();
    take(u':');
    const qsizetype hyphens = i;
    while (i < line.size() && line[i] == u'-')
        ++i;
    if (i - hyphens < 3)
        return false;
    take(u':');
    skipSpace();
    return i < line.size() && line[i] == u'|';
}

// A line that stands as a paragraph of its own: a bullet, a numbered item, a quote or a
// line led by bold text.
const QRegularExpression &ownLine()
{
    static const QRegularExpression pattern = unicodeRegex(QStringLiteral(R"(^([-*+] |\d+[.)] |>|\*\*))"));
    return pattern;
}

// The heading level of a trimmed line: 1 to 6 "#" followed directly by one space.
int headingLevel(QStringView trimmed)
{
    int hashes = 0;
    while (hashes < trimmed.size() && trimmed[hashes] == u'#')
        ++hashes;
    if (hashes < 1 || hashes > 6 || hashes >= trimmed.size() || trimmed[hashes] != u' ')
        return 0;
    return hashes;
}

bool opensFence(QStringView trimmed)
{
    return trimmed.startsWith(u"```") || trimmed.startsWith(u"~~~");
}

// The first white-space separated word of a text, or nothing.
QString firstWord(QStringView text)
{
    qsizetype start = 0;
    while (start < text.size() && text[start].isSpace())
        ++start;
    qsizetype end = start;
    while (end < text.size() && !text[end].isSpace())
        ++end;
    return text.mid(start, end - start).toString();
}

// The run of fence marks that opens a fenced block on a trimmed line; the block ends at a
// line that starts with the same run.
QString fenceMarks(const QString &trimmed)
{
    const QChar mark = trimmed.front();
    qsizetype run = 0;
    while (run < trimmed.size() && trimmed[run] == mark)
        ++run;
    return trimmed.left(run);
}

// The rows of a table: the header, then every line after the separator row at `index` that
// holds a pipe. Leaves `index` on the first line after the table.
QList<QStringList> tableRows(const QString &header, const QStringList &lines, qsizetype &index)
{
    QList<QStringList> rows {StudyBlock::cells(header)};
    ++index; // the separator row
    while (index < lines.size() && lines.at(index).contains(u'|')) {
        rows.append(StudyBlock::cells(lines.at(index)));
        ++index;
    }
    return rows;
}

} // namespace

StudyBlock StudyBlock::heading(int level, QString text)
{
    StudyBlock block;
    block.kind = Kind::heading;
    block.level = level;
    block.text = std::move(text);
    return block;
}

StudyBlock StudyBlock::paragraph(QString text)
{
    StudyBlock block;
    block.kind = Kind::paragraph;
    block.text = std::move(text);
    return block;
}

StudyBlock StudyBlock::code(QString code, QString language)
{
    StudyBlock block;
    block.kind = Kind::code;
    block.text = std::move(code);
    block.language = std::move(language);
    return block;
}

StudyBlock StudyBlock::table(QList<QStringList> rows)
{
    StudyBlock block;
    block.kind = Kind::table;
    block.rows = std::move(rows);
    return block;
}

QList<StudyBlock> StudyBlock::parse(const QString &markdown)
{
    QString source = markdown;
    source.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList lines = source.split(u'\n');

    QList<StudyBlock> blocks;
    QStringList paragraphLines;
    std::optional<QString> fence;
    QString language;
    QStringList codeLines;

    const auto flushParagraph = [&] {
        if (paragraphLines.isEmpty())
            return;
        blocks.append(paragraph(paragraphLines.join(u'\n')));
        paragraphLines.clear();
    };

    qsizetype index = 0;
    while (index < lines.size()) {
        const QString &line = lines.at(index);
        const QString trimmed = trimSpacesAndTabs(line);
        ++index;

        if (fence) {
            if (trimmed.startsWith(*fence)) {
                blocks.append(code(codeLines.join(u'\n'), language));
                fence.reset();
                codeLines.clear();
            } else {
                codeLines.append(line);
            }
            continue;
        }
        if (opensFence(trimmed)) {
            flushParagraph();
            fence = fenceMarks(trimmed);
            language = firstWord(QStringView(trimmed).mid(fence->size()));
            continue;
        }
        if (trimmed.isEmpty()) {
            flushParagraph();
            continue;
        }
        if (const int level = headingLevel(trimmed); level > 0) {
            flushParagraph();
            blocks.append(heading(level, trimmed.mid(level + 1)));
            continue;
        }
        if (trimmed.contains(u'|') && index < lines.size() && isSeparatorRow(lines.at(index))) {
            flushParagraph();
            blocks.append(table(tableRows(trimmed, lines, index)));
            continue;
        }
        if (trimmed == u"---" || trimmed == u"***") {
            flushParagraph();
            continue;
        }
        if (ownLine().match(trimmed).hasMatch()) {
            flushParagraph();
            blocks.append(paragraph(trimmed));
            continue;
        }
        paragraphLines.append(line);
    }

    flushParagraph();
    if (fence)
        blocks.append(code(codeLines.join(u'\n'), language));
    return blocks;
}

QStringList StudyBlock::cells(QStringView line)
{
    QString trimmed = trimSpacesAndTabs(line);
    if (trimmed.startsWith(u'|'))
        trimmed.remove(0, 1);
    if (trimmed.endsWith(u'|'))
        trimmed.chop(1);
    QStringList out;
    for (const QString &cell : trimmed.split(u'|'))
        out.append(trimSpacesAndTabs(cell));
    return out;
}

} // namespace brivane
