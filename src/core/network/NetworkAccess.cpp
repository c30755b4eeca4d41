/*
 * Creates the process's shared QNetworkAccessManager on first use, with a cookie jar that drops
 * every cookie, no cache, and replies that callers delete themselves.
 */
#include "core/network/NetworkAccess.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QPointer>

namespace brivane {

namespace {

// Accepts no cookie and offers none.
class DiscardingCookieJar final : public QNetworkCookieJar
{
public:
    using QNetworkCookieJar::QNetworkCookieJar;

    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    // Returning false tells Qt that nothing was stored.
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
    bool insertCookie(const QNetworkCookie &) override { return false; }
    bool updateCookie(const QNetworkCookie &) override { return false; }
};

} // namespace

QNetworkAccessManager *NetworkAccess::manager()
{
    // The QPointer turns null if the manager is deleted, so the next call builds a new one.
    static QPointer<QNetworkAccessManager> shared;
    if (!shared) {
        Q_ASSERT(QCoreApplication::instance());
        // Parented to the application object, which owns and deletes it.
        shared = new QNetworkAccessManager(QCoreApplication::instance());
        shared->setCookieJar(new DiscardingCookieJar(shared));
        shared->setCache(nullptr);
        // Replies stay alive until their owner deletes them, as HttpClient's ReplyDeleter does
        // with deleteLater.
        shared->setAutoDeleteReplies(false);
    }
    return shared;
}

} // namespace brivane
