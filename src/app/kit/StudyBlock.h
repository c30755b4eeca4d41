#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace brivane {

// One block of a study article, in the small Markdown subset the workspace reads:
// headings, paragraphs (a paragraph is also one list, quote or bold-led line), fenced code
// and tables. Parsing needs no view and never fails.
struct StudyBlock {
    enum class Kind { heading, paragraph, code, table };

    Kind kind = Kind::paragraph;
    int level = 0; // headings: 1 to 6
    QString text; // heading and paragraph text, or the code
    QString language; // code: the word after the opening fence, possibly empty
    QList<QStringList> rows; // tables: the first row is the header

    bool operator==(const StudyBlock &) const = default;

    [[nodiscard]] static StudyBlock heading(int level, QString text);
    [[nodiscard]] static StudyBlock paragraph(QString text);
    [[nodiscard]] static StudyBlock code(QString code, QString language);
    [[nodiscard]] static StudyBlock table(QList<QStringList> rows);

    // The blocks of a Markdown text, in source order.
    [[nodiscard]] static QList<StudyBlock> parse(const QString &markdown);
    // The cell texts of one table line. There is no escape for a literal pipe.
    [[nodiscard]] static QStringList cells(QStringView line);
};

} // namespace brivane
