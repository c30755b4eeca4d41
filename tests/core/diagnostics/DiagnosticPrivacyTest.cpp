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
        // Bearer, then the value of the authorization key: the whole credential goes.
        {"Authorization: Bearer abc.DEF_123-x", "Authorization: [REDACTED]"},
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
        {"refresh_token=value&next=1", "refresh_token=[REDACTED]"},
        {"GET /cb?access_token=abc next", "GET /cb?access_token=[REDACTED] next"},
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
        "nested": "{\"password\":\"p\"}",
        "apiKey": 5,
        "image_url": {"url": "data:image/png;base64,AAAA"},
        "items": [{"refresh_token": 12}, 3.5, true, null, "sk-abcdefghijklmnop"],
        "note": "plain"
    })");
    ASSERT_TRUE(input);
    const auto expected = parseJson(R"({
        "Authorization": "[REDACTED]",
        "x-api-key": "[REDACTED]",
        "nested": "{\"password\":\"[REDACTED]\"}",
        "apiKey": 5,
        "image_url": "[REDACTED]",
        "items": [{"refresh_token": "[REDACTED]"}, 3.5, true, null, "[REDACTED]"],
        "note": "plain"
    })");
    ASSERT_TRUE(expected);
    EXPECT_EQ(DiagnosticPrivacy::sanitize(*input), *expected);
    EXPECT_EQ(DiagnosticPrivacy::sanitize(QJsonValue(42)), QJsonValue(42));
}

// Masking keeps a JSON body parseable and masks whole values, also in JSON held inside a
// string; other text keeps its keys and stops at an escaped quote.
TEST(DiagnosticPrivacy, KeepsJsonIntactAndMasksWholeValues)
{
    struct Case {
        const char *text;
        const char *expected;
    };
    const Case cases[] = {
        {R"j({"body":"OpenAI(api_key=\"test-key\")"})j", R"j({"body":"OpenAI(api_key=\"[REDACTED]\")"})j"},
        {R"j({"refresh_token":"abc"})j", R"j({"refresh_token":"[REDACTED]"})j"},
        {R"j({"api_key": "abc123"})j", R"j({"api_key": "[REDACTED]"})j"},
        {R"j({"ACCESS_TOKEN":"x1","other":"y"})j", R"j({"ACCESS_TOKEN":"[REDACTED]","other":"y"})j"},
        {R"j({"body":"{\"refresh_token\":\"r-1\",\"n\":2}"})j",
            R"j({"body":"{\"refresh_token\":\"[REDACTED]\",\"n\":2}"})j"},
        {R"j([{"GITHUB_TOKEN":"ghp_x"},{"Aws-Secret-Access-Key":["a","b"]},{"db":{"PASSWORD":"p"}}])j",
            R"j([{"GITHUB_TOKEN":"[REDACTED]"},{"Aws-Secret-Access-Key":["[REDACTED]","[REDACTED]"]},{"db":{"PASSWORD":"[REDACTED]"}}])j"},
        // Counts of tokens, numbers and truth values under secret keys stay.
        {R"j({"usage":{"input_tokens":12,"output_tokens":3},"max_output_tokens":400,"token_count":5})j",
            R"j({"usage":{"input_tokens":12,"output_tokens":3},"max_output_tokens":400,"token_count":5})j"},
        {R"j({"text":"Authorization: Bearer abc","image":"data:image/png;base64,AAAA"})j",
            R"j({"text":"Authorization: [REDACTED]","image":"[REDACTED]"})j"},
        // Nothing to mask: the text stays as written, key order and spacing included.
        {R"j({ "z": 1, "a": "plain" })j", R"j({ "z": 1, "a": "plain" })j"},
        // Not JSON: escaped quotes are never crossed, keys stay.
        {R"j(log {\"refresh_token\":\"r-1\"} end)j", R"j(log {\"refresh_token\":\"[REDACTED]\"} end)j"},
        {R"j(OpenAI(api_key=\"test-key\") {)j", R"j(OpenAI(api_key=\"[REDACTED]\") {)j"},
        {"export GITHUB_TOKEN=ghp_abc123", "export GITHUB_TOKEN=[REDACTED]"},
        {"AWS_SECRET_ACCESS_KEY=wJalrXUtnFEMI/K7MDENG ls", "AWS_SECRET_ACCESS_KEY=[REDACTED] ls"},
        {"password: hunter2, user: me", "password: [REDACTED], user: me"},
        {"x-api-key: k-123", "x-api-key: [REDACTED]"},
        {"Proxy-Authorization: Basic dXNlcjpwYXNz\nnext", "Proxy-Authorization: [REDACTED]\nnext"},
        {"used input_tokens: 120 and tokenizer", "used input_tokens: 120 and tokenizer"},
        {R"j(truncated {"a":"data:image/png\";base64,AAA)j", R"j(truncated {"a":"data:image/png\";base64,AAA)j"},
    };
    for (const Case &c : cases) {
        const QString masked = DiagnosticPrivacy::redact(QString::fromUtf8(c.text));
        EXPECT_EQ(masked, QString::fromUtf8(c.expected)) << c.text;
        if (parseJson(QByteArray(c.text))) {
            EXPECT_TRUE(parseJson(masked.toUtf8()).has_value()) << c.text;
        }
    }
}

// A masked JSON body keeps its own text: member order, spacing, number forms and the
// escapes of values left alone; only the masked values are written anew.
TEST(DiagnosticPrivacy, MaskingJsonKeepsTheBodyAsWritten)
{
    struct Case {
        const char *text;
        const char *expected;
    };
    const Case cases[] = {
        {R"j({"image_url":{"url":"data:image/png;base64,AAAA"},"detail":"high"})j",
            R"j({"image_url":{"url":"[REDACTED]"},"detail":"high"})j"},
        {"{\n  \"z\": 1.50e2,\n  \"token\": \"t-1\",\n  \"a\": [ true, null, \"caf\\u00e9 \\/ x\" ]\n}\n",
            "{\n  \"z\": 1.50e2,\n  \"token\": \"[REDACTED]\",\n  \"a\": [ true, null, \"caf\\u00e9 \\/ x\" ]\n}\n"},
        // A changed value is written as the JSON writer writes strings.
        {R"j({"note":"line\nBearer abc\t\"q\"","k":"\u00e9"})j",
            R"j({"note":"line\n[REDACTED]\t\"q\"","k":"\u00e9"})j"},
        {R"j([{"b":"Bearer x"},{"a":"sk-abcdefghijklmnop","z":"é"}])j",
            R"j([{"b":"[REDACTED]"},{"a":"[REDACTED]","z":"é"}])j"},
        {R"j({"body":"{\"z\":\"Bearer t\", \"a\":1}","password":""})j",
            R"j({"body":"{\"z\":\"[REDACTED]\", \"a\":1}","password":""})j"},
    };
    for (const Case &c : cases) {
        const QString masked = DiagnosticPrivacy::redact(QString::fromUtf8(c.text));
        EXPECT_EQ(masked, QString::fromUtf8(c.expected)) << c.text;
        EXPECT_TRUE(parseJson(masked.toUtf8()).has_value()) << c.text;
    }
}

// A request trace of a long conversation: thousands of harmless keys ("source=", "12:")
// before and between the secrets, in plain text and inside a JSON string. Every secret
// goes and nothing else changes. A text that is not valid UTF-16 is searched as before.
TEST(DiagnosticPrivacy, MasksSecretsAmongManyKeysOfALongText)
{
    QString plain;
    QString expected;
    for (int i = 0; i < 3000; ++i) {
        const QString line
            = QStringLiteral("[source=speech:seg-%1, interviewer, 12:30] Question %1: a = b, token bucket\n").arg(i);
        plain += line;
        expected += line;
        if (i % 1000 == 999) {
            plain += QStringLiteral("password=hunter%1 and access_token: tk-%1\n").arg(i);
            expected += QStringLiteral("password=[REDACTED] and access_token: [REDACTED]\n");
        }
    }
    EXPECT_EQ(DiagnosticPrivacy::redact(plain), expected);

    const QString json = QStringLiteral("{\"input\":\"") + QString(plain).replace(u'\n', QStringLiteral("\\n"))
        + QStringLiteral("\",\"n\":1}");
    const QString jsonExpected = QStringLiteral("{\"input\":\"")
        + QString(expected).replace(u'\n', QStringLiteral("\\n")) + QStringLiteral("\",\"n\":1}");
    EXPECT_EQ(DiagnosticPrivacy::redact(json), jsonExpected);

    // Before and after, the search finds nothing in a text with a lone surrogate.
    const QString broken = QStringLiteral("password=hunter2 ") + QChar(0xD800);
    EXPECT_EQ(DiagnosticPrivacy::redact(broken), broken);
}

// Which keys of a JSON body name a secret: a word anywhere in the key, in any letter case;
// "tokens" is a count. Keys beyond ASCII follow the same rule with Unicode case folding.
TEST(DiagnosticPrivacy, KnowsWhichKeysNameASecret)
{
    struct Case {
        QString key;
        bool secret;
    };
    const Case cases[] = {
        {QStringLiteral("token"), true},
        {QStringLiteral("TOKEN"), true},
        {QStringLiteral("mytoken_count"), true},
        {QStringLiteral("input_tokens"), false},
        {QStringLiteral("TOKENS"), false},
        {QStringLiteral("tokens_token"), true},
        {QStringLiteral("client_secret"), true},
        {QStringLiteral("Password2"), true},
        {QStringLiteral("x-api-key"), true},
        {QStringLiteral("API_KEY"), true},
        {QStringLiteral("apiKey"), false},
        {QStringLiteral("proxy-authorization"), true},
        {QStringLiteral("author"), false},
        {QStringLiteral("source"), false},
        {QStringLiteral("to\u212Aen"), true}, // the Kelvin sign folds to "k"
        {QStringLiteral("\u00FCtoken"), true},
    };
    for (const Case &c : cases) {
        const QString text = QStringLiteral("{\"") + c.key + QStringLiteral("\":\"value\"}");
        const QString expected = c.secret ? QStringLiteral("{\"") + c.key + QStringLiteral("\":\"[REDACTED]\"}") : text;
        EXPECT_EQ(DiagnosticPrivacy::redact(text), expected) << c.key.toStdString();
    }
}
