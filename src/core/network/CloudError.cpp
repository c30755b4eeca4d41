/*
 * Maps failing HTTP statuses to CloudError kinds, and each kind to the text the user sees.
 */
#include "core/network/CloudError.h"

namespace brivane {

CloudError CloudError::fromStatus(int status)
{
    // Every other status, 429 and 400 included, stays rejected with its number kept; description
    // picks the text.
    switch (status) {
    case 401:
        return sessionExpired();
    case 409:
        return conflict();
    default:
        return rejected(status);
    }
}

QString CloudError::description() const
{
    switch (kind) {
    case Kind::rejected:
        // Within rejected, only 429 and 400 have texts of their own. Any other status, including 0
        // for a reply that was not HTTP, shows its number.
        if (status == 429)
            return QStringLiteral("Too many requests. Please wait before trying again.");
        if (status == 400)
            return QStringLiteral("Sign-in failed. Check your email/password and confirm your email on the website.");
        return QStringLiteral("The cloud request failed (%1). Local changes are kept; sync will retry.").arg(status);
    case Kind::sessionExpired:
        return QStringLiteral("Your session expired. Sign in again; unsynced edits are kept on this computer.");
    case Kind::conflict:
        return QStringLiteral("This item changed on another device. Sync again to merge safely.");
    case Kind::tooLarge:
        return QStringLiteral(
            "This interview exceeds the cloud size limit. It remains saved on this computer and can be exported.");
    }
    // Reached only for a Kind value outside the four enumerators.
    return {};
}

} // namespace brivane
