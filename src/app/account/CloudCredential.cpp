/*
 * Converts the signed-in user and the credential to and from JSON objects, using the same key
 * names in both directions, so that a value written by toJson reads back through fromJson;
 * CloudStorage stores the encoded credential as its one item in the credential store.
 */
#include "app/account/CloudCredential.h"

namespace brivane {

QJsonObject CloudUser::toJson() const
{
    QJsonObject o {{QStringLiteral("id"), json::fromUuid(id)}};
    // A missing email is left out of the object, and on reading optString turns an absent key back
    // into an empty optional.
    json::putOptional(o, QStringLiteral("email"), email);
    return o;
}

JsonResult<CloudUser> CloudUser::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("CloudUser"));
    CloudUser user;
    user.id = r.uuid(QStringLiteral("id"));
    user.email = r.optString(QStringLiteral("email"));
    return r.finish(std::move(user));
}

QJsonObject CloudCredential::toJson() const
{
    return QJsonObject {
        {QStringLiteral("access_token"), access_token},
        {QStringLiteral("refresh_token"), refresh_token},
        {QStringLiteral("expires_at"), expires_at},
        {QStringLiteral("user"), user.toJson()},
    };
}

JsonResult<CloudCredential> CloudCredential::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("CloudCredential"));
    CloudCredential credential;
    credential.access_token = r.string(QStringLiteral("access_token"));
    credential.refresh_token = r.string(QStringLiteral("refresh_token"));
    // The expiry is read as a plain number of seconds, and the sync pass compares it with the
    // current time plus a margin to decide whether to refresh.
    credential.expires_at = r.number(QStringLiteral("expires_at"));
    // The nested user object is decoded by CloudUser::fromJson, and the reader's finish then
    // yields the built credential as the result.
    credential.user = r.value(QStringLiteral("user"), &CloudUser::fromJson);
    return r.finish(std::move(credential));
}

} // namespace brivane
