/*
 * Pure string helpers for insight cards: turning source markers into links, adding the bullet
 * prefix and testing for code sections.
 */
#include "app/insights/InsightCardText.h"

#include <QUrl>

namespace brivane {

QString linkedInsightMarkdown(const QString &text, const QList<InsightSource> &sources)
{
    QString result = text;
    for (const InsightSource &source : sources) {
        const QUrl url(source.url, QUrl::StrictMode);
        // An empty URL string is skipped even if QUrl accepts it.
        if (!url.isValid() || source.url.isEmpty())
            continue;
        // QUrl lower-cases the scheme, so the raw text decides.
        const qsizetype colon = source.url.indexOf(u':');
        if (colon < 0 || QStringView(source.url).left(colon) != u"https")
            continue;
        const QString marker = u'[' + source.id + u']';
        // Fully encoded, so characters such as spaces reach the Markdown link as percent escapes.
        // Every occurrence of the marker is replaced.
        const QString link = marker + u'(' + url.toString(QUrl::FullyEncoded) + u')';
        result.replace(marker, link, Qt::CaseSensitive);
    }
    return result;
}

QString insightBulletText(const QString &bullet)
{
    return QStringLiteral("\u2022 ") + bullet;
}

bool isInsightCodeSection(const QString &kind)
{
    return kind == u"code";
}

} // namespace brivane
