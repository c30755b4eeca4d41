#include "core/diagnostics/SecretScreen.h"
#include "core/diagnostics/DiagnosticPrivacy.h"

#include "core/foundation/Json.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <random>

using namespace brivane;

namespace secret_screen_test {

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// `inner` as the text of a JSON string, quotes included.
QString quoted(const QString &inner)
{
    const auto encoded = encodeJson(QJsonArray {inner});
    return QString::fromUtf8(encoded->mid(1, encoded->size() - 2));
}

// The screen lets a text through untouched only where the full masking changes nothing:
// masking with and without it agrees on texts built to sit at the edges of every rule.
// `screenedOut` is what the screen says for the text; a text that masks must never be
// screened out.
TEST(SecretScreen, MaskingWithTheScreenEqualsMaskingWithout)
{
    const QChar lone(char16_t(0xD800));
    struct Case {
        QString text;
        bool screenedOut;
    };
    const Case cases[] = {
        // Conversation and request bodies with nothing to mask: the common case.
        {text("We used a token bucket per client; the tokens refill each second."), true},
        {text(R"j({"input":"Q: token bucket?\nA: a token bucket, refilled: 10 per second","max_output_tokens":400})j"),
            true},
        {text(R"j({"usage":{"input_tokens":12,"output_tokens":3,"total_tokens":15}})j"), true},
        {text("risk-free, desk-based"), true},
        {text("task-abcdefghijklmnopq"), false},
        {text(R"j({"text":"a \"quoted\" word, C:\\path\\to, a\/b"})j"), true},
        {text(R"j({"note":"the password was long ago rotated"})j"), true},
        {text("缓存 token 桶。Ünïcödé passwords are fine"), true},
        {text(""), true},
        {text("{"), true},
        // Secret-named keys, at every depth of JSON and in text.
        {text(R"j({"token":"t"})j"), false},
        {text(R"j({"the token of the day": "t"})j"), false},
        {text(R"j({"my \"token\" x": "t"})j"), false},
        {text(R"j({"token\\":"t"})j"), false},
        {text(R"j({"a":[{"b":{"client_secret":["s",{"x":"y"}]}}]})j"), false},
        {text(R"j({"a":"{\"password\":\"p\"}"})j"), false},
        {text(R"j({"a":"{\"the api-key here\" : \"k\"}"})j"), false},
        {text(R"j({"a":"{\"b\":\"{\\\"Authorization\\\":\\\"Basic dXNlcg==\\\"}\"}"})j"), false},
        {text(R"j({"a":"{\"b\":\"{\\\"tokens\\\":\\\"x\\\"}\"}"})j"), true},
        {text(R"j({"tokens_token":"x","tokens":"y"})j"), false},
        {text(R"j({"a":"password\n: hunter2"})j"), false},
        {text(R"j({"a":"password\\: hunter2"})j"), false},
        {text(R"j({"a":"password\t\t= hunter2"})j"), false},
        {text("log {\\\"refresh_token\\\":\\\"r-1\\\"} end"), false},
        {text("export GITHUB_TOKEN=ghp_abc123"), false},
        {text("password\xE3\x80\x80: hunter2"), false}, // ideographic space
        {text("password\xE1\xA0\x8E: hunter2"), false}, // Mongolian vowel separator
        {text("password\xC2\xA0= hunter2"), false}, // no-break space
        // Keys spelled with escapes or with units that match ASCII letters.
        {text(R"j({"\u0074oken":"v"})j"), false},
        {text(R"j({"a":"{\"to\\u006ben\":\"v\"}"})j"), false},
        {text(R"j({"a":"password\u003a hunter2"})j"), false},
        {text("{\"to\xE2\x84\xAA"
              "en\":\"v\"}"),
            false}, // Kelvin sign
        {text("{\"\xC5\xBF"
              "ecret\":\"v\"}"),
            false}, // long s
        {text("{\"a\":\"x\\u00e9 \\u4e2d\"}"), true},
        // Shapes in text and in JSON strings, "\/" escapes included.
        {text("Authorization: Bearer abc.DEF_123-x"), false},
        {text(R"j({"a":"sent with BEARER\ttok123"})j"), false},
        {text(R"j({"a":"\u0042earer abc"})j"), false},
        {text("key sk-abcdefghijkl end"), false},
        {text("key sk-abcdefghijk end"), true},
        {text(R"j({"u":"data:image\/png;base64,AAAA"})j"), false},
        {text("jwt eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2lnbmF0dXJl here"), false},
        // Not valid UTF-16: a lone half reads as U+FFFD, which takes part in no match.
        {text("password=hunter2 ") + lone, false},
        {text(R"j({"a":"token bucket )j") + lone + text(R"j("})j"), true},
        {text(R"j({"password":"p)j") + lone + text(R"j("})j"), false},
        {text(R"j({"a":"\ud800 x"})j"), true},
        // Not JSON: truncated or broken bodies go through the text rules.
        {text(R"j(truncated {"a":"data:image/png\";base64,AAA)j"), false},
        {text(R"j({"password": hunter2})j"), false},
        {text(R"j({"a":"x" "token": "y"})j"), false},
    };
    qsizetype masked = 0;
    for (const Case &c : cases) {
        const QString thorough = DiagnosticPrivacy::redactWithoutScreening(c.text);
        EXPECT_EQ(DiagnosticPrivacy::redact(c.text), thorough) << c.text.toStdString();
        EXPECT_EQ(SecretScreen::mayMatch(c.text), !c.screenedOut) << c.text.toStdString();
        const QString unmasked = QString(c.text).replace(lone, QChar(QChar::ReplacementCharacter));
        if (c.screenedOut) {
            EXPECT_EQ(thorough, unmasked) << c.text.toStdString();
        }
        masked += thorough != unmasked ? 1 : 0;
    }
    // The table holds texts that mask, not only near misses.
    EXPECT_GE(masked, 30);
}

// Texts put together at random from the pieces the rules turn on, as they are and inside
// JSON (as a value, as a key, nested in a string): whatever the screen lets through
// masks to itself.
TEST(SecretScreen, AgreesWithFullMaskingOnGeneratedTexts)
{
    const QStringList pieces {QStringLiteral("token"), QStringLiteral("tokens"), QStringLiteral("TOKEN"),
        QStringLiteral("my_token"), QStringLiteral("secret"), QStringLiteral("PassWord"), QStringLiteral("api_key"),
        QStringLiteral("x-api-key"), QStringLiteral("authorization"), QStringLiteral("Bearer"), QStringLiteral("sk-"),
        QStringLiteral("abcdefghijklmn"), QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJzdWIi.c2ln"),
        QStringLiteral("data:image/png;base64,AAAA"), QStringLiteral("data:image\\/png"), QStringLiteral("bucket"),
        QStringLiteral("value"), QStringLiteral("x"), QStringLiteral(":"), QStringLiteral("="), QStringLiteral(" : "),
        QStringLiteral("\""), QStringLiteral("\\\""), QStringLiteral("\\\\"), QStringLiteral("\\"),
        QStringLiteral("\\n"), QStringLiteral("\n"), QStringLiteral("\t"), QStringLiteral(" "),
        QStringLiteral("\\u0074"), QStringLiteral("\\u003a"), QStringLiteral("\\u00e9"), QStringLiteral(","),
        QStringLiteral("{"), QStringLiteral("}"), QStringLiteral("["), QStringLiteral("]"), QStringLiteral("\\/"),
        QString(QChar(char16_t(0x3000))), QString(QChar(char16_t(0x212A))), QString(QChar(char16_t(0xD800))),
        QStringLiteral("é"), QStringLiteral("中")};
    std::mt19937 random(20240611);
    const auto pick = [&](qsizetype size) {
        return static_cast<qsizetype>(std::uniform_int_distribution<qsizetype>(0, size - 1)(random));
    };
    qsizetype screenedOut = 0;
    qsizetype masked = 0;
    qsizetype checked = 0;
    for (int n = 0; n < 3000; ++n) {
        QString piece;
        for (qsizetype k = pick(10) + 1; k > 0; --k)
            piece += pieces[pick(pieces.size())];
        const QStringList variants {piece, QStringLiteral("{\"a\":") + quoted(piece) + u'}',
            QStringLiteral("[{") + quoted(piece) + QStringLiteral(":\"v\"}]"),
            QStringLiteral("{\"b\":") + quoted(QStringLiteral("{") + quoted(piece) + QStringLiteral(":[1]}")) + u'}',
            QStringLiteral("{\"c\":\"") + piece + QStringLiteral("\"}")};
        for (const QString &variant : variants) {
            const QString thorough = DiagnosticPrivacy::redactWithoutScreening(variant);
            ASSERT_EQ(DiagnosticPrivacy::redact(variant), thorough) << variant.toStdString();
            // The only lone surrogate among the pieces reads as U+FFFD, masked or not.
            const QString unmasked = QString(variant).replace(QChar(0xD800), QChar(QChar::ReplacementCharacter));
            if (!SecretScreen::mayMatch(variant)) {
                ++screenedOut;
                ASSERT_EQ(thorough, unmasked) << variant.toStdString();
            }
            masked += thorough != unmasked ? 1 : 0;
            ++checked;
        }
    }
    EXPECT_EQ(checked, 15000);
    // Both sides are well represented.
    EXPECT_GE(screenedOut, 1500);
    EXPECT_GE(masked, 1500);
}

// A long body full of secret names that are no keys, between escaped quotes, is screened
// out as a whole; one key among them is found.
TEST(SecretScreen, LongTextsOfNearMissesAreScreenedOut)
{
    QString body = QStringLiteral("{\"input\":\"");
    for (int i = 0; i < 20000; ++i)
        body += QStringLiteral("a token bucket \\\"quoted\\\" secret password; ");
    body += QStringLiteral("\",\"n\":1}");
    EXPECT_FALSE(SecretScreen::mayMatch(body));
    EXPECT_EQ(DiagnosticPrivacy::redact(body), body);
    body.insert(body.size() - 8, QStringLiteral(" password: p"));
    EXPECT_TRUE(SecretScreen::mayMatch(body));
}

} // namespace secret_screen_test
