#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <utility>

namespace brivane {

using QueryItem = std::pair<QString, QString>;

// The one way to build a query string. Names and values are percent-encoded as data:
// everything but letters, digits and "-._~" is escaped, so "&", "=", "#" and "+" (as
// "%2B") in free text can never add or change a parameter. Parameters keep their order.
class QueryString
{
public:
    // "a=1&b=x%2By"; empty for no items.
    [[nodiscard]] static QString encode(const QList<QueryItem> &items);
    // Replaces the URL's query. No items leaves no "?" at all. The text is set in strict
    // mode, so QUrl keeps "%2B" as written.
    static void apply(QUrl &url, const QList<QueryItem> &items);
    [[nodiscard]] static QUrl withQuery(QUrl url, const QList<QueryItem> &items);
};

} // namespace brivane
