/*
 * Turns the browser's packs and articles into the strings, flags and chapter lists that the
 * Explore bookshelf, table of contents and reader draw, all through stateless static helpers.
 * Chapter grouping localizes each article before reading its chapter, so chapters and topicsOf
 * agree on slugs for one language. Topics without chapter metadata fall into defaultChapter.
 * capitalized walks the text one character at a time, by the width scalarAt reports, so a
 * character made of several code units is cased as one piece.
 */
#include "app/knowledge/ExplorePages.h"

#include "app/knowledge/ExploreShelf.h"
#include "core/foundation/TextUnits.h"
#include "core/foundation/Uuid.h"
#include "core/network/SafeUrl.h"

#include <QSet>

#include <algorithm>

namespace brivane {

namespace {

// Joins the parts of card, facts and footer lines, and is also written out literally inside
// countsLine and factsLine.
const QString separator = QStringLiteral(" · ");

// Only one-unit characters can separate words: space, tab, line feed, carriage return, the Unicode
// line and paragraph separators, next line, vertical tab and form feed. Punctuation never starts a
// new word.
bool separatesWords(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029)
        || c == QChar(0x0085) || c == QChar(0x000B) || c == QChar(0x000C);
}

} // namespace

QString ExplorePages::sectionTitle(const QString &section)
{
    // Any section other than the company one, an empty string included, gets the core shelf title.
    return section == ExploreShelf::company ? QStringLiteral("Company guides") : QStringLiteral("Books & collections");
}

bool ExplorePages::showsNoMatch(const QString &query, bool searching, qsizetype hits)
{
    return !query.isEmpty() && !searching && hits == 0;
}

bool ExplorePages::showsEmptyShelf(qsizetype visiblePacks, bool loading, const QString &message)
{
    return visiblePacks == 0 && !loading && message.isEmpty();
}

QString ExplorePages::hitPreview(const QString &body)
{
    QString out = body;
    // Removes every '#' anywhere in the text, not only at line starts, and then each double
    // asterisk. A lone '*' stays, so "## *A* **b**" becomes " *A* b".
    out.remove(u'#');
    out.remove(QStringLiteral("**"));
    return out;
}

QString ExplorePages::cardCategory(const SharedPack &pack)
{
    // Each half falls back on its own. A catalog with a role but no company gives "CORE SKILLS ·
    // <role>", and a pack with no catalog gives "CORE SKILLS · <language>".
    const bool hasCompany = pack.catalog && pack.catalog->company;
    const bool hasRole = pack.catalog && pack.catalog->role;
    return (hasCompany ? *pack.catalog->company : QStringLiteral("CORE SKILLS")) + separator
        + (hasRole ? *pack.catalog->role : pack.language);
}

QString ExplorePages::cardFooter(const SharedPack &pack, const QString &date)
{
    return pack.author + separator + pack.tags.join(separator) + u'\n' + date;
}

bool ExplorePages::offersPrepare(const SharedPack &pack)
{
    return pack.catalog && pack.catalog->guide == prepareGuide;
}

QString ExplorePages::packFacts(const SharedPack &pack)
{
    return QStringList {pack.author, pack.language, pack.license}.join(separator);
}

QString ExplorePages::countsLine(qsizetype chapters, qsizetype topics)
{
    return QString::number(chapters) + QStringLiteral(" chapters · ") + QString::number(topics)
        + QStringLiteral(" topics available");
}

QString ExplorePages::contentsTitle(const QString &language)
{
    // Only the exact code "zh" switches the heading. Any other value, including a regional variant
    // such as "zh-CN", gets English.
    return language == chinese ? QStringLiteral("目录") : QStringLiteral("Contents");
}

SharedChapter ExplorePages::defaultChapter()
{
    // Position 0 sorts this default chapter ahead of every chapter with a positive position in
    // chapters().
    return SharedChapter {QStringLiteral("topics"), QStringLiteral("Topics"), 0};
}

SharedChapter ExplorePages::chapterOf(const SharedArticle &topic)
{
    if (topic.metadata && topic.metadata->chapter)
        return *topic.metadata->chapter;
    return defaultChapter();
}

QList<SharedChapter> ExplorePages::chapters(const QList<SharedArticle> &articles, const QString &language)
{
    QSet<QString> seen;
    QList<SharedChapter> out;
    for (const SharedArticle &article : articles) {
        // Each article is localized first, so the chapter comes from the chosen language's
        // metadata. The first article met for a slug decides that chapter's title and position.
        SharedChapter chapter = chapterOf(article.localized(language));
        if (seen.contains(chapter.slug))
            continue;
        seen.insert(chapter.slug);
        out.append(std::move(chapter));
    }
    // Sorts by position, then by slug. For example, 2:"b", 1:"z", 1:"a" come out as 1:a, 1:z, 2:b.
    // Slugs are already unique here, so no two entries tie on both keys.
    std::stable_sort(out.begin(), out.end(), [](const SharedChapter &a, const SharedChapter &b) {
        if (a.position != b.position)
            return a.position < b.position;
        return a.slug < b.slug;
    });
    return out;
}

QList<SharedArticle> ExplorePages::topicsOf(
    const QList<SharedArticle> &articles, const QString &language, const QString &chapterSlug)
{
    QList<SharedArticle> out;
    for (const SharedArticle &article : articles) {
        // Appends the localized copies, not the raw articles. A slug that no topic uses gives an
        // empty list.
        SharedArticle topic = article.localized(language);
        if (chapterOf(topic).slug == chapterSlug)
            out.append(std::move(topic));
    }
    return out;
}

QString ExplorePages::chapterNumber(qint64 position)
{
    // Pads to two digits: 3 gives "03", 12 stays "12", and -1 gives "-1".
    return QString::asprintf("%02lld", static_cast<long long>(position));
}

bool ExplorePages::translated(const SharedArticle &topic, const QString &language)
{
    // Any language other than exactly "zh" is never reported as translated, whatever the topic
    // holds.
    return language == chinese && topic.metadata && topic.metadata->translations
        && topic.metadata->translations->contains(chinese);
}

bool ExplorePages::showsEnglishOnlyNotice(const SharedArticle &topic, const QString &language)
{
    // Readers of any language other than "zh" never see the notice. Chinese readers see it
    // whenever the topic has no zh translation, including when it has no metadata at all.
    return language == chinese && !translated(topic, language);
}

std::optional<QString> ExplorePages::trailChapter(const SharedArticle &topic)
{
    if (!topic.metadata || !topic.metadata->chapter)
        return std::nullopt;
    const SharedChapter &chapter = *topic.metadata->chapter;
    // Here the position is printed without padding: position 2 titled "Basics" gives "/ 2.
    // Basics", while chapterNumber would give "02".
    return QStringLiteral("/ ") + QString::number(chapter.position) + QStringLiteral(". ") + chapter.title;
}

QString ExplorePages::eyebrow(const SharedArticle &topic)
{
    // With no metadata or no number, the eyebrow is just "TOPIC " with its trailing space.
    return QStringLiteral("TOPIC ") + (topic.metadata ? topic.metadata->number.value_or(QString()) : QString());
}

QString ExplorePages::factsLine(const SharedArticle &topic, bool translated)
{
    const std::optional<QString> difficulty = topic.metadata ? topic.metadata->difficulty : std::nullopt;
    // Difficulty defaults to "Reference". A 7-minute untranslated topic with no difficulty reads
    // "Reference · 7 min read · English".
    return difficulty.value_or(QStringLiteral("Reference")) + separator + QString::number(topic.readingMinutes())
        + QStringLiteral(" min read · ") + (translated ? QStringLiteral("中文") : QStringLiteral("English"));
}

std::optional<QString> ExplorePages::provenanceLine(const SharedArticle &topic)
{
    if (!topic.metadata || !topic.metadata->provenance)
        return std::nullopt;
    QString provenance = *topic.metadata->provenance;
    // Hyphens become spaces before capitalizing, so "peer-reviewed" becomes "Peer Reviewed". A
    // missing check date shows as an em dash.
    provenance.replace(u'-', u' ');
    return capitalized(provenance) + QStringLiteral(" · Reviewed ")
        + topic.metadata->checked_at.value_or(QStringLiteral("—"));
}

QString ExplorePages::editorNotesTitle(bool translated)
{
    return translated ? QStringLiteral("版本与编者注") : QStringLiteral("Edition & editor notes");
}

QString ExplorePages::attribution(const SharedArticle &topic, const SharedPack &pack)
{
    // The topic's own attribution takes precedence over the pack author.
    if (topic.metadata && topic.metadata->attribution)
        return *topic.metadata->attribution;
    return pack.author;
}

QString ExplorePages::relatedTitle(const SharedRelated &related)
{
    return related.title + QStringLiteral(" →");
}

std::optional<QUrl> ExplorePages::sourceLink(const SharedArticle &topic)
{
    // safeUrl alone decides which source links are offered. Without a result, the reader gets no
    // link.
    return safeUrl(topic.source_url);
}

QString ExplorePages::articleIdentity(const SharedArticle &topic, const QString &language)
{
    // The uppercased id is followed directly by the language code, so changing either the topic or
    // the language gives a different key.
    return uuidUpper(topic.id) + language;
}

QString ExplorePages::capitalized(const QString &text)
{
    QString out;
    out.reserve(text.size());
    bool wordStart = true;
    qsizetype i = 0;
    while (i < text.size()) {
        // Advances by the width scalarAt reports for the character at i, so a multi-unit character
        // is upper- or lower-cased as one piece.
        const ScalarAt at = scalarAt(text, i);
        const QString piece = text.mid(i, at.width);
        // A separator is copied unchanged and makes the next piece a word start, so "hello  WORLD"
        // becomes "Hello  World".
        if (at.width == 1 && separatesWords(text[i])) {
            out += piece;
            wordStart = true;
        } else {
            // Letters after a word's first are lowered, so "iOS" becomes "Ios" and "don't" becomes
            // "Don't".
            out += wordStart ? piece.toUpper() : piece.toLower();
            wordStart = false;
        }
        i += at.width;
    }
    return out;
}

} // namespace brivane
