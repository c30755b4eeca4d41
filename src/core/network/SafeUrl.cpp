/*
 * Filters outside link text down to absolute, valid, credential-free URLs written with a
 * lower-case https scheme.
 */
#include "core/network/SafeUrl.h"

namespace brivane {

std::optional<QUrl> safeUrl(const QString &text)
{
    const qsizetype colon = text.indexOf(u':');
    // The scheme is checked on the raw text, so "HTTPS:x" fails here even though QUrl would
    // lower-case it.
    if (colon <= 0 || QStringView(text).left(colon) != u"https")
        return std::nullopt;
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || !url.userName().isEmpty() || !url.password().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace brivane
