#include "core/diagnostics/DiagnosticPrivacy.h"

#include "core/foundation/Json.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace brivane;

TEST(DiagnosticPrivacy, RedactsTheShapesOfSecrets)
{
    struct Case {
        const char *text;
        const char *expected;
    };
    const Case cases[] = {
        // Bearer, then the key pattern over what the first left: the whole header goes.
        {"Authorization: Bearer abc.DEF_123-x", "[REDACTED]"},
        {"sent with bearer tok123 today", "sent with [REDACTED] today"},
        // Base64-style tokens are masked whole, "+", "/" and "=" included.
        {"Bearer ab+c/d=e~f rest", "[REDACTED] rest"},
        {"key sk-abcdefghijk end", "key sk-abcdefghijk end"},
        {"key sk-abcdefghijkl end", "key [REDACTED] end"},
        {"task-abcdefghijklmnopq", "task-abcdefghijklmnopq"},
        {"jwt eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2lnbmF0dXJl here", "jwt [REDACTED] here"},
        {"img data:image/png;base64,iVBORw0KGgo+/A== done", "img [REDACTED] done"},
        {"data:image/jpeg;base64,/9j/4AAQ", "[REDACTED]"},
        // The value runs to a quote, white space, comma or closing brace; "&" does not end it,
        // so the rest of a query string goes too (masking more, never less).
        {"refresh_token=value&next=1", "[REDACTED]"},
        {"GET /cb?access_token=abc next", "GET /cb?[REDACTED] next"},
        {R"({"api_key": "abc123"})", R"({[REDACTED]"})"},
        {R"({"ACCESS_TOKEN":"x1","other":"y"})", R"({[REDACTED]","other":"y"})"},
        {"nothing secret here", "nothing secret here"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DiagnosticPrivacy::redact(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
}

TEST(DiagnosticPrivacy, SanitizesJsonBySensitiveKeysAndRedactedTexts)
{
    const auto input = parseJson(R"({
        "Authorization": "anything",
        "x-api-key": "Bearer abc",
        "apiKey": 5,
        "image_url": {"url": "data:image/png;base64,AAAA"},
        "items": [{"refresh_token": 12}, 3.5, true, null, "sk-abcdefghijklmnop"],
        "note": "plain"
    })");
    ASSERT_TRUE(input);
    const auto expected = parseJson(R"({
        "Authorization": "[REDACTED]",
        "x-api-key": "[REDACTED]",
        "apiKey": 5,
        "image_url": "[REDACTED]",
        "items": [{"refresh_token": "[REDACTED]"}, 3.5, true, null, "[REDACTED]"],
        "note": "plain"
    })");
    ASSERT_TRUE(expected);
    EXPECT_EQ(DiagnosticPrivacy::sanitize(*input), *expected);
    EXPECT_EQ(DiagnosticPrivacy::sanitize(QJsonValue(42)), QJsonValue(42));
}
