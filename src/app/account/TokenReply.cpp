/*
 * Decodes the token endpoint's reply and turns it into a credential with an absolute expiry.
 */
#include "app/account/TokenReply.h"

namespace brivane {

CloudCredential TokenReply::credential(double nowSeconds) const
{
    // expires_at wins when present. Otherwise the expiry is now plus expires_in: now 1000 and
    // expires_in 3600 give 4600.
    return CloudCredential {access_token, refresh_token, expires_at.value_or(nowSeconds + expires_in), user};
}

JsonResult<TokenReply> TokenReply::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("token reply"));
    TokenReply reply;
    reply.access_token = r.string(QStringLiteral("access_token"));
    reply.refresh_token = r.string(QStringLiteral("refresh_token"));
    reply.expires_in = r.number(QStringLiteral("expires_in"));
    reply.expires_at = r.optNumber(QStringLiteral("expires_at"));
    reply.user = r.value(QStringLiteral("user"), &CloudUser::fromJson);
    return r.finish(std::move(reply));
}

} // namespace brivane
