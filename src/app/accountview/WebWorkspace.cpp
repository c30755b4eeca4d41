/*
 * Builds web workspace URLs from only the scheme, host and port of the service base URL, so any
 * path or query in that URL is dropped; each page puts its own path and optional query on a copy
 * of that origin.
 */
#include "app/accountview/WebWorkspace.h"

namespace brivane {

WebWorkspace::WebWorkspace(const QString &serviceBaseUrl)
{
    const QUrl base(serviceBaseUrl);
    m_origin.setScheme(base.scheme());
    m_origin.setHost(base.host());
    m_origin.setPort(base.port());
}

QUrl WebWorkspace::page(const QString &path, const QString &query) const
{
    QUrl url = m_origin;
    url.setPath(path);
    // An empty query leaves the URL with none, rather than a trailing question mark.
    if (!query.isEmpty())
        url.setQuery(query, QUrl::StrictMode);
    return url;
}

QUrl WebWorkspace::home() const
{
    return page(QStringLiteral("/"));
}

QUrl WebWorkspace::privacy() const
{
    return page(QStringLiteral("/privacy"));
}

QUrl WebWorkspace::signUp() const
{
    return page(QStringLiteral("/login"), QStringLiteral("mode=signup&from=mac"));
}

QUrl WebWorkspace::library() const
{
    return page(QStringLiteral("/library"));
}

} // namespace brivane
