/*
 * Decodes one shared pack entry row from JSON and derives reading views from it. `fromJson` fills
 * the article field by field through a `JsonReader`, and `finish` returns either the article or
 * the reader's error; `pageFromJson` applies it to each element of a row array. `localized`
 * returns a copy with the "zh" translation's texts swapped in. `readingMinutes` estimates reading
 * time by walking the body's Unicode scalars. `readingBody` rewrites relative page links against
 * `source_url`. Each derived method reads only the article's own fields and returns a new value.
 */
#include "app/knowledge/SharedArticle.h"

#include "app/knowledge/SharedRowPage.h"
#include "core/foundation/TextUnits.h"
#include "core/foundation/UnicodeRegex.h"
#include "core/network/SafeUrl.h"

#include <QUrl>

#include <cmath>

namespace brivane {

namespace {

// The only language `localized` reacts to, and the key it looks up in the translations map.
const QString chinese = QStringLiteral("zh");

// A Markdown link (not an image) to a relative ".md" page, with an optional anchor.
const QRegularExpression &relativePageLink()
{
    static const QRegularExpression pattern
        = unicodeRegex(QStringLiteral(R"((?<!!)\[([^\]\n]+)\]\(((?:\.\.?/)?[\w/-]+\.md(?:#[\w-]+)?)\))"));
    return pattern;
}

} // namespace

SharedArticle SharedArticle::localized(const QString &language) const
{
    // Any other language, missing metadata or a missing translations map leaves the article
    // unchanged.
    if (language != chinese || !metadata || !metadata->translations)
        return *this;
    const auto found = metadata->translations->constFind(chinese);
    if (found == metadata->translations->cend())
        return *this;
    const SharedTopicTranslation &translation = *found;

    SharedArticle copy = *this;
    copy.title = translation.title;
    copy.body = translation.body;
    SharedTopicMetadata &meta = *copy.metadata;
    meta.editor_note = translation.editor_note;
    meta.difficulty = translation.difficulty;
    meta.tags = translation.tags;
    meta.summary = translation.summary;
    if (meta.chapter)
        meta.chapter->title = translation.chapter_title;
    return copy;
}

qint64 SharedArticle::readingMinutes() const
{
    qint64 ideographs = 0;
    qint64 words = 0;
    bool inWord = false;
    // Converting to UCS-4 makes a surrogate pair count as one scalar. A word is counted at each
    // non-space scalar that follows a space or the start of the body.
    for (const uint code : body.toUcs4()) {
        const auto scalar = static_cast<char32_t>(code);
        const bool ideograph = isCjkScalar(scalar);
        if (ideograph)
            ++ideographs;
        // An ideograph reads as a space between the words around it.
        const bool space = ideograph || QChar::isSpace(scalar);
        if (!space && !inWord)
            ++words;
        inWord = !space;
    }
    // Example: 800 ideographs and 300 words give 800/400 + 300/200 = 3.5, which rounds up to 4
    // minutes.
    const double minutes = std::ceil(
        static_cast<double>(ideographs) / ideographsPerMinute + static_cast<double>(words) / wordsPerMinute);
    // An empty body gives 0, so the lower bound reports 1 minute.
    return std::max<qint64>(1, static_cast<qint64>(minutes));
}

QString SharedArticle::readingBody() const
{
    // When `safeUrl` yields nothing for the source address, no link is rewritten.
    const std::optional<QUrl> safeBase = safeUrl(source_url);
    if (!safeBase)
        return body;
    const QUrl &base = *safeBase;

    QString out;
    qsizetype copied = 0;
    QRegularExpressionMatchIterator matches = relativePageLink().globalMatch(body);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        // A target that fails strict parsing, or that resolves to an invalid or still-relative
        // URL, is skipped. Because `copied` does not advance, that link text is carried over
        // verbatim by the next slice.
        const QUrl target(match.captured(2), QUrl::StrictMode);
        const QUrl resolved = target.isValid() ? base.resolved(target) : QUrl();
        if (!resolved.isValid() || resolved.isRelative())
            continue;
        out += QStringView(body).mid(copied, match.capturedStart() - copied);
        out += u'[' + match.captured(1) + QStringLiteral("](") + resolved.toString(QUrl::FullyEncoded) + u')';
        copied = match.capturedEnd();
    }
    // The tail after the last rewritten link; when nothing was rewritten, this is the whole body.
    out += QStringView(body).mid(copied);
    return out;
}

JsonResult<SharedArticle> SharedArticle::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("SharedArticle"));
    SharedArticle a;
    a.id = r.uuid(QStringLiteral("id"));
    a.source_path = r.optString(QStringLiteral("source_path"));
    a.title = r.string(QStringLiteral("title"));
    a.body = r.string(QStringLiteral("body"));
    a.source_url = r.string(QStringLiteral("source_url"));
    // An absent "metadata" gives no metadata; a present one is decoded by the metadata decoder.
    a.metadata = r.optValue(QStringLiteral("metadata"), &SharedTopicMetadata::fromJson);
    return r.finish(std::move(a));
}

JsonResult<QList<SharedArticle>> SharedArticle::pageFromJson(const QJsonValue &value)
{
    return decodeRowPage(value, &SharedArticle::fromJson);
}

} // namespace brivane
