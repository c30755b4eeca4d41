/*
 * Checks the exact user-facing wording of cloud errors and how HTTP status codes map to error
 * kinds. It then checks that a cloud credential decodes from JSON, writes itself back without an
 * absent email, survives a round trip, and refuses malformed input.
 */
#include "app/account/CloudCredential.h"
#include "core/network/CloudError.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace brivane;

TEST(CloudError, DescriptionsAndStatusMapping)
{
    // Each pair is an error and its full expected text. Codes 400 and 429 get their own wording.
    // Other codes, 0 included, fall into the generic "request failed (N)" sentence with the code
    // filled in.
    const std::pair<CloudError, const char *> cases[] = {
        {CloudError::rejected(429), "Too many requests. Please wait before trying again."},
        {CloudError::rejected(400), "Sign-in failed. Check your email/password and confirm your email on the website."},
        {CloudError::rejected(403), "The cloud request failed (403). Local changes are kept; sync will retry."},
        {CloudError::rejected(0), "The cloud request failed (0). Local changes are kept; sync will retry."},
        {CloudError::sessionExpired(),
            "Your session expired. Sign in again; unsynced edits are kept on this computer."},
        {CloudError::conflict(), "This item changed on another device. Sync again to merge safely."},
        {CloudError::tooLarge(),
            "This interview exceeds the cloud size limit. It remains saved on this computer and can be exported."},
    };
    for (const auto &[error, text] : cases)
        EXPECT_EQ(error.description(), QString::fromUtf8(text));

    // Status 401 and status 409 each map to a dedicated kind.
    EXPECT_EQ(CloudError::fromStatus(401), CloudError::sessionExpired());
    EXPECT_EQ(CloudError::fromStatus(409), CloudError::conflict());
    // Any other status, such as 500, stays a plain rejection that carries the code.
    EXPECT_EQ(CloudError::fromStatus(500), CloudError::rejected(500));
}

TEST(CloudCredential, JsonFormOmitsAbsentEmail)
{
    const auto credential = CloudCredential::fromJson(parseJson(R"({"access_token":"a","refresh_token":"r",
        "expires_at":1700000000.25,"user":{"id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","email":null}})")
                                                          .value());
    ASSERT_TRUE(credential.has_value()) << credential.error().message.toStdString();
    EXPECT_FALSE(credential->user.email.has_value());
    // The fractional part of expires_at is kept, not rounded to whole seconds.
    EXPECT_EQ(credential->expires_at, 1700000000.25);
    const QJsonObject written = credential->toJson();
    // The null email is dropped from the written user object, so "id" is its only key.
    EXPECT_EQ(written.value(u"user"_qs).toObject().keys(), QStringList {u"id"_qs});
    // The id is written in upper case even though it was read in lower case.
    EXPECT_EQ(
        written.value(u"user"_qs).toObject().value(u"id"_qs).toString(), u"6F9619FF-8B86-D011-B42D-00C04FC964FF"_qs);
    // Decoding the written form gives back an equal credential, so the round trip loses nothing.
    EXPECT_EQ(CloudCredential::fromJson(written).value(), *credential);

    // Three inputs that must be refused: expires_at missing, expires_at given as a string, and a
    // user id that is not a UUID.
    for (const char *bad :
        {R"({"access_token":"a","refresh_token":"r","user":{"id":"6f9619ff-8b86-d011-b42d-00c04fc964ff"}})",
            R"({"access_token":"a","refresh_token":"r","expires_at":"1","user":{"id":"6f9619ff-8b86-d011-b42d-00c04fc964ff"}})",
            R"({"access_token":"a","refresh_token":"r","expires_at":1,"user":{"id":"nope"}})"}) {
        EXPECT_FALSE(CloudCredential::fromJson(parseJson(bad).value()).has_value()) << bad;
    }
}
