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
// goes and nothing else changes, also behind a lone surrogate.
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

    const QString broken = plain + QChar(0xD800);
    EXPECT_EQ(DiagnosticPrivacy::redact(broken), expected + QChar(QChar::ReplacementCharacter));
}

// A lone surrogate reads as U+FFFD and the masked text carries U+FFFD in its place: one
// stray half (a JSON escape such as "\\ud83d" in a reply decodes to one) never turns the
// masking off. In the table "|" stands for the half, in a high and in a low variant; the
// same text without it is masked alike.
TEST(DiagnosticPrivacy, ALoneSurrogateReadsAsTheReplacementCharacter)
{
    struct Case {
        const char *text;
        const char *expected;
        const char *withoutHalf;
    };
    const Case cases[] = {
        {"Authorization: Bearer abc.DEF_123-x|", "Authorization: [REDACTED]", "Authorization: [REDACTED]"},
        {"MODEL_KEY=sk-abcdefghijklmnop|", "MODEL_KEY=[REDACTED]|", "MODEL_KEY=[REDACTED]"},
        // The value runs on over U+FFFD: it goes with the secret.
        {"password=hunter2hunter2|", "password=[REDACTED]", "password=[REDACTED]"},
        {"api_key: AKIAVERYSECRET and sk-abcdefghijklmnop|", "api_key: [REDACTED] and [REDACTED]|",
            "api_key: [REDACTED] and [REDACTED]"},
        {"|Authorization: Bearer abc.DEF_123-x", "|Authorization: [REDACTED]", "Authorization: [REDACTED]"},
        {"|sk-abcdefghijklmnop", "|[REDACTED]", "[REDACTED]"},
        {"|password=hunter2hunter2", "|password=[REDACTED]", "password=[REDACTED]"},
        {"MODEL_KEY=sk-abcdefghijklmnop | password=hunter2hunter2", "MODEL_KEY=[REDACTED] | password=[REDACTED]",
            "MODEL_KEY=[REDACTED]  password=[REDACTED]"},
        {"password=hunter|2hunter2", "password=[REDACTED]", "password=[REDACTED]"},
        {"eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2lnbmF0dXJl|.", "[REDACTED]|.", "[REDACTED]."},
        {"||Bearer tok123||", "||[REDACTED]||", "[REDACTED]"},
        // No secret's name once the half splits it; only the half changes.
        {"pass|word=hunter2", "pass|word=hunter2", "password=[REDACTED]"},
        {"nothing secret here|", "nothing secret here|", "nothing secret here"},
        // A raw half in a JSON string: the masked value is written anew with U+FFFD.
        {"{\"input\":\"password=hunter2hunter2 |\",\"n\":1}", "{\"input\":\"password=[REDACTED] |\",\"n\":1}",
            "{\"input\":\"password=[REDACTED] \",\"n\":1}"},
    };
    for (const char16_t half : {char16_t(0xD83D), char16_t(0xDC00)}) {
        for (const Case &c : cases) {
            const QString text = QString::fromUtf8(c.text).replace(u'|', QChar(half));
            const QString expected = QString::fromUtf8(c.expected).replace(u'|', QChar(QChar::ReplacementCharacter));
            EXPECT_EQ(DiagnosticPrivacy::redact(text), expected) << c.text << " " << int(half);
            EXPECT_EQ(DiagnosticPrivacy::redactWithoutScreening(text), expected) << c.text << " " << int(half);
            const QString replaced = QString::fromUtf8(c.text).replace(u'|', QChar(QChar::ReplacementCharacter));
            EXPECT_EQ(DiagnosticPrivacy::redact(replaced), expected) << c.text;
        }
    }
    for (const Case &c : cases)
        EXPECT_EQ(DiagnosticPrivacy::redact(QString::fromUtf8(c.text).remove(u'|')), QString::fromUtf8(c.withoutHalf))
            << c.text;

    // Escapes of a half in JSON text: a masked value carries U+FFFD where the escape stood, a
    // value left alone keeps its escape, and a key that names a secret around one still does.
    struct JsonCase {
        const char *text;
        const char *expected;
    };
    const JsonCase json[] = {
        {R"j({"input":"api_key: AKIAVERYSECRET and sk-abcdefghijklmnop \ud83d"})j",
            "{\"input\":\"api_key: [REDACTED] and [REDACTED] \xEF\xBF\xBD\"}"},
        {R"j({"title":"Tie it \ud83d to the team","body":"Bearer abc\udc00"})j",
            "{\"title\":\"Tie it \\ud83d to the team\",\"body\":\"[REDACTED]\xEF\xBF\xBD\"}"},
        {R"j({"password\udc00":"hunter2hunter2","n":2})j", R"j({"password\udc00":"[REDACTED]","n":2})j"},
        {R"j({"body":"{\"refresh_token\":\"r-1\ud83d\"}"})j", R"j({"body":"{\"refresh_token\":\"[REDACTED]\"}"})j"},
    };
    for (const JsonCase &c : json) {
        const QString masked = DiagnosticPrivacy::redact(QString::fromUtf8(c.text));
        EXPECT_EQ(masked, QString::fromUtf8(c.expected)) << c.text;
        EXPECT_EQ(DiagnosticPrivacy::redactWithoutScreening(QString::fromUtf8(c.text)), masked) << c.text;
        EXPECT_TRUE(parseJson(masked.toUtf8()).has_value()) << c.text;
    }

    // A valid pair beside a secret stays whole.
    EXPECT_EQ(DiagnosticPrivacy::redact(u"sk-abcdefghijklmnop\U0001F600"_qs), u"[REDACTED]\U0001F600"_qs);

    // Exported values: texts are masked alike; keys are never changed.
    const QJsonObject exported {
        {QStringLiteral("note"), QStringLiteral("MODEL_KEY=sk-abcdefghijklmnop") + QChar(0xD83D)},
        {QStringLiteral("client_secret") + QChar(0xDC00), QStringLiteral("s3cr3t")},
        {QStringLiteral("items"), QJsonArray {QStringLiteral("Bearer abc") + QChar(0xD83D)}}};
    const QJsonObject sanitized {
        {QStringLiteral("note"), QStringLiteral("MODEL_KEY=[REDACTED]") + QChar(QChar::ReplacementCharacter)},
        {QStringLiteral("client_secret") + QChar(0xDC00), QStringLiteral("[REDACTED]")},
        {QStringLiteral("items"), QJsonArray {QStringLiteral("[REDACTED]") + QChar(QChar::ReplacementCharacter)}}};
    EXPECT_EQ(DiagnosticPrivacy::sanitize(exported), QJsonValue(sanitized));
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
