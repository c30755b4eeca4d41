#pragma once

#include "app/knowledge/SharedArticle.h"
#include "app/knowledge/SharedPack.h"
#include "app/knowledge/SharedTopicMetadata.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace brivane {

// The texts and derived lists the Explore pages draw from the browser's state: the
// bookshelf cards, the table of contents with its chapters and the topic reader. Topics
// passed in are already localized unless a rule says otherwise.
struct ExplorePages {
    static inline const QString chinese = QStringLiteral("zh");
    static inline const QString englishOnlyNotice
        = QStringLiteral("中文暂未提供，本篇显示英文。 / This topic is available in English only.");
    static inline const QString noMatchText = QStringLiteral("No matching topics. Try another phrase.");
    static inline const QString prepareGuide = QStringLiteral("anthropic-em");

    // Bookshelf.
    [[nodiscard]] static QString sectionTitle(const QString &section);
    // The no-match line: a typed query (not trimmed), no search running and no hits.
    [[nodiscard]] static bool showsNoMatch(const QString &query, bool searching, qsizetype hits);
    // The empty shelf: nothing to show, nothing loading and no notice.
    [[nodiscard]] static bool showsEmptyShelf(qsizetype visiblePacks, bool loading, const QString &message);
    // A search hit's excerpt without heading marks and bold markers.
    [[nodiscard]] static QString hitPreview(const QString &body);
    [[nodiscard]] static QString cardCategory(const SharedPack &pack);
    // `date` is the pack's update time as the workspace writes dates.
    [[nodiscard]] static QString cardFooter(const SharedPack &pack, const QString &date);
    // The pack whose guide offers "Prepare my materials →".
    [[nodiscard]] static bool offersPrepare(const SharedPack &pack);

    // Table of contents.
    [[nodiscard]] static QString packFacts(const SharedPack &pack);
    [[nodiscard]] static QString countsLine(qsizetype chapters, qsizetype topics);
    [[nodiscard]] static QString contentsTitle(const QString &language);
    // The chapter of a topic without one.
    [[nodiscard]] static SharedChapter defaultChapter();
    [[nodiscard]] static SharedChapter chapterOf(const SharedArticle &topic);
    // One chapter per distinct slug among the localized topics, the first met for each,
    // by position and then slug.
    [[nodiscard]] static QList<SharedChapter> chapters(const QList<SharedArticle> &articles, const QString &language);
    // The localized topics of a chapter, in entry order.
    [[nodiscard]] static QList<SharedArticle> topicsOf(
        const QList<SharedArticle> &articles, const QString &language, const QString &chapterSlug);
    // A chapter's position with at least two digits.
    [[nodiscard]] static QString chapterNumber(qint64 position);

    // Reader. `translated`: reading Chinese and the raw topic has a "zh" translation.
    [[nodiscard]] static bool translated(const SharedArticle &topic, const QString &language);
    [[nodiscard]] static bool showsEnglishOnlyNotice(const SharedArticle &topic, const QString &language);
    // "/ 2. Title" after the pack in the trail, when the topic has a chapter.
    [[nodiscard]] static std::optional<QString> trailChapter(const SharedArticle &topic);
    [[nodiscard]] static QString eyebrow(const SharedArticle &topic);
    [[nodiscard]] static QString factsLine(const SharedArticle &topic, bool translated);
    // Present when the topic names its provenance.
    [[nodiscard]] static std::optional<QString> provenanceLine(const SharedArticle &topic);
    [[nodiscard]] static QString editorNotesTitle(bool translated);
    [[nodiscard]] static QString attribution(const SharedArticle &topic, const SharedPack &pack);
    [[nodiscard]] static QString relatedTitle(const SharedRelated &related);
    // The source link, only when it may be opened.
    [[nodiscard]] static std::optional<QUrl> sourceLink(const SharedArticle &topic);
    // Identifies the article view, so another topic or language starts it afresh.
    [[nodiscard]] static QString articleIdentity(const SharedArticle &topic, const QString &language);

    // Each word's first letter in upper case and its other letters in lower case; words
    // are separated by spaces, tabs and line ends.
    [[nodiscard]] static QString capitalized(const QString &text);
};

} // namespace brivane
