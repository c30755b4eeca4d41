#pragma once

#include <QString>
#include <QStringList>

namespace brivane {

// The text rules of a study article, apart from its view: the leading title is dropped and
// the article splits at its analysis heading, whose part stays hidden until revealed.
struct StudyArticle {
    static inline const QString analysisHeading = QStringLiteral("## Analysis & reference approach");
    static inline const QString revealTitle = QStringLiteral("Reveal analysis & reference approach");

    // The source without a leading "# " title line (and the line breaks after it), split at
    // every analysis heading. Never empty; a second entry means the article has an analysis.
    [[nodiscard]] static QStringList parts(const QString &markdown);
    // The hidden part as the reader sees it once revealed: the article's own text from the
    // first analysis heading on.
    [[nodiscard]] static QString analysis(const QStringList &parts);
    // A paragraph as shown: a leading "- ", "* " or "+ " becomes "• "; numbers and quote
    // marks stay as written.
    [[nodiscard]] static QString paragraphText(const QString &text);
};

} // namespace brivane
