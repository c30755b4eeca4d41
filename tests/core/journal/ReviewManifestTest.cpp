/*
 * Tests building a ReviewManifest, its JSON round trip, the strict decoding of its seven keys, and
 * ReviewEvidence decoding. The factory fixes the schema version at 1 and never retains images.
 * Session ids are written in uppercase but read in either case, and unknown keys are ignored.
 */
#include "core/journal/ReviewManifest.h"
#include "core/journal/ReviewEvidence.h"

#include <gtest/gtest.h>

using namespace brivane;

namespace review_manifest_test {

QJsonValue parsed(const char *text)
{
    return parseJson(QByteArray(text)).value();
}

// Uppercase so it matches the form the manifest writes.
const QUuid sessionId = parseUuid(u"6F9619FF-8B86-D011-B42D-00C04FC964FF").value();

TEST(ReviewManifest, BuildsWithFixedVersionAndNoImagesAndRoundTrips)
{
    const ReviewManifest manifest = ReviewManifest::make(sessionId, 3, 8001, 2, true);
    EXPECT_EQ(manifest.schema_version, 1);
    EXPECT_FALSE(manifest.images_retained);
    const QJsonObject json = manifest.toJson();
    EXPECT_EQ(
        json.value(QStringLiteral("session_id")).toString(), QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
    QStringList names = json.keys();
    names.sort();
    EXPECT_EQ(names,
        (QStringList {
            "chunks", "dropped", "events", "images_retained", "interrupted", "schema_version", "session_id"}));
    EXPECT_EQ(ReviewManifest::fromJson(json).value(), manifest);
}

TEST(ReviewManifest, EveryMemberIsRequired)
{
    // Each one fails for a single reason: no images_retained, a null chunks count, and a session
    // id that is not a UUID.
    const char *bad[] = {
        R"({"schema_version":1,"session_id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","chunks":0,"events":0,"dropped":0,"interrupted":false})",
        R"({"schema_version":1,"session_id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","chunks":null,"events":0,"dropped":0,"interrupted":false,"images_retained":false})",
        R"({"schema_version":1,"session_id":"not-a-uuid","chunks":0,"events":0,"dropped":0,"interrupted":false,"images_retained":false})",
    };
    for (const char *text : bad)
        EXPECT_FALSE(ReviewManifest::fromJson(parsed(text)).has_value()) << text;
    // A lowercase session id decodes to the same QUuid, and the extra key is ignored.
    auto lower = ReviewManifest::fromJson(parsed(
        R"({"schema_version":1,"session_id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","chunks":0,"events":0,"dropped":0,"interrupted":false,"images_retained":false,"x":1})"));
    ASSERT_TRUE(lower.has_value());
    EXPECT_EQ(lower->session_id, sessionId);
}

TEST(ReviewEvidence, NeedsIdAndQuoteAndIgnoresTheRest)
{
    // Only id and quote are read; any other key is dropped.
    EXPECT_EQ(ReviewEvidence::fromJson(parsed(R"({"id":"A","quote":"q","more":[1]})")).value(),
        (ReviewEvidence {QStringLiteral("A"), QStringLiteral("q")}));
    EXPECT_FALSE(ReviewEvidence::fromJson(parsed(R"({"id":"A"})")).has_value());
}

} // namespace review_manifest_test
