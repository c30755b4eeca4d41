/*
 * Percent-encodes name/value pairs, in order, into a query string and sets it on a URL.
 */
#include "core/network/QueryString.h"

#include <QStringList>

namespace brivane {

QString QueryString::encode(const QList<QueryItem> &items)
{
    QStringList parts;
    parts.reserve(items.size());
    for (const auto &[name, value] : items)
        parts.append(QString::fromLatin1(QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value)));
    return parts.join(u'&');
}

void QueryString::apply(QUrl &url, const QList<QueryItem> &items)
{
    if (items.isEmpty()) {
        url.setQuery(QString());
        return;
    }
    url.setQuery(encode(items), QUrl::StrictMode);
}

QUrl QueryString::withQuery(QUrl url, const QList<QueryItem> &items)
{
    apply(url, items);
    return url;
}

} // namespace brivane
