/*
 * Builds the account page's texts from the page input and the account's email.
 */
#include "app/accountview/AccountPageRules.h"

namespace brivane {

QString AccountPageRules::userTitle(const Input &in)
{
    // Without an email, the fixed name unnamedUser is shown.
    return in.email ? *in.email : unnamedUser;
}

QString AccountPageRules::syncTitle(const Input &in)
{
    return in.syncing ? QStringLiteral("Syncing…") : QStringLiteral("Sync now");
}

QString AccountPageRules::copyMessage(const std::optional<QString> &email)
{
    return QStringLiteral("This uploads your signed-out knowledge and saved interviews to ")
        + (email ? *email : QStringLiteral("this account")) + QStringLiteral(". The local originals are kept.");
}

QString AccountPageRules::lastSyncText(const QDateTime &lastSync, const QLocale &locale)
{
    // The time is converted to local time, and the date is dropped, so a sync from yesterday shows
    // only its time of day.
    return QStringLiteral("Last synced ") + locale.toString(lastSync.toLocalTime().time(), QLocale::ShortFormat);
}

} // namespace brivane
