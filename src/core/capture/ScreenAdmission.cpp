/*
 * Decides admission of a screen observation by comparing its normalised text with the last
 * admitted text. Lines present in one text but not the other are scanned for task phrasing, or for
 * braces when either text is code. Word overlap measures how much of the screen stayed the same. A
 * visual change counts only for a diagram or code-structure picture with a new identity. Only an
 * admitted observation replaces previous and visualIdentity, so gradual drift is measured against
 * the last admitted screen.
 */
#include "core/capture/ScreenAdmission.h"

#include "core/foundation/TextUnits.h"
#include "core/foundation/UnicodeRegex.h"
#include "core/policy/ScreenTextPolicy.h"

#include <QSet>
#include <QStringList>

#include <algorithm>

namespace brivane {

namespace {

// The beginnings of definitions, problem-statement headings and task phrasings (English
// and Chinese), and comparison operators.
const QRegularExpression &taskPattern()
{
    static const QRegularExpression pattern = unicodeRegex(QStringLiteral(
        "(?i)\\b(def\\s+\\w+\\(|func\\s+\\w+\\(|class\\s+\\w+[:{]|return\\s+|O\\([^)]+\\)|constraints?\\s*:|input\\s*:"
        "|output\\s*:|implement\\s+|design\\s+a\\s+|given\\s+an?\\s+)|=>|==|!=|约束|实现一个|设计一个|输入[:：]|输出[:"
        "：]"));
    return pattern;
}

QSet<QString> lineSet(const QString &text)
{
    // Empty lines are skipped and duplicates merged, so repeating or reordering an existing line
    // adds no changed line.
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return QSet<QString>(lines.cbegin(), lines.cend());
}

QSet<QString> wordSet(const QString &text)
{
    QSet<QString> words;
    QString word;
    // The text is lower-cased so case changes keep overlap, and split by Unicode scalar so letters
    // outside the BMP join words whole.
    const QList<uint> scalars = text.toLower().toUcs4();
    for (const uint value : scalars) {
        const auto scalar = char32_t(value);
        if (isAlphanumericScalar(scalar)) {
            word.append(QString::fromUcs4(&scalar, 1));
        } else if (!word.isEmpty()) {
            words.insert(word);
            word.clear();
        }
    }
    if (!word.isEmpty())
        words.insert(word);
    return words;
}

} // namespace

ScreenAdmission::Decision ScreenAdmission::receive(const QString &text, const std::optional<QString> &newVisualIdentity,
    const std::optional<QString> &visualReason, bool manual)
{
    const QString current = ScreenTextPolicy::normalized(text);

    const QSet<QString> before = lineSet(previous);
    const QSet<QString> now = lineSet(current);
    // Symmetric difference: lines removed plus lines added.
    QSet<QString> changedLines = QSet<QString>(before).subtract(now);
    changedLines.unite(QSet<QString>(now).subtract(before));

    // Code structure on either side counts, so braces removed from code also signal a task change.
    const bool codeLike = ScreenTextPolicy::hasCodeStructure(previous) || ScreenTextPolicy::hasCodeStructure(current);
    // Each changed line is matched on its own, so the pattern never spans lines.
    const bool taskChange = std::any_of(changedLines.cbegin(), changedLines.cend(), [&](const QString &line) {
        return taskPattern().match(line).hasMatch()
            || (codeLike && (line.contains(QLatin1Char('{')) || line.contains(QLatin1Char('}'))));
    });

    // A picture whose identity differs from the admitted one counts, including the first picture
    // when none was admitted before.
    const bool visualChange = newVisualIdentity.has_value()
        && (visualReason == QStringLiteral("Diagram or spatial structure")
            || (visualReason == QStringLiteral("Code structure and symbols")
                && ScreenTextPolicy::hasCodeStructure(current)))
        && visualIdentity != newVisualIdentity;

    const QSet<QString> previousWords = wordSet(previous);
    const QSet<QString> currentWords = wordSet(current);
    const double shared = double(QSet<QString>(previousWords).intersect(currentWords).size());
    // Overlap divides by the larger word set, with a minimum of 1 so empty texts give 0. Example:
    // 8 shared words of 10 current and 9 previous gives 0.8, at least 0.75, so that alone does not
    // admit.
    const double overlap = shared / double(std::max<qsizetype>({currentWords.size(), previousWords.size(), 1}));

    Decision decision;
    // Identical text is admitted only on a manual read or a visual change.
    if (current == previous)
        decision.admitted = manual || visualChange;
    else
        decision.admitted = overlap < sameScreenOverlap || previous.isEmpty() || manual || taskChange || visualChange;
    // A change admitted only by low overlap or an empty previous adds evidence but keeps the shown
    // answer.
    decision.invalidatesAnswer = decision.admitted && (manual || taskChange || visualChange);

    if (decision.admitted) {
        previous = current;
        visualIdentity = newVisualIdentity;
    }
    return decision;
}

} // namespace brivane
