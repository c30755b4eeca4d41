/*
 * Exercises the JSON layer in several parts. JsonReader decodes an object into a struct and keeps
 * the first failure. parseJson and encodeJson handle top-level scalars, sort keys and refuse NaN,
 * and putOptional writes only present values. Parsing turns lone escaped surrogate halves into
 * U+FFFD. Most tests parse text with parsed and then decode it with sampleFromJson, checking
 * either the value or words in the error message.
 */
#include "core/foundation/Json.h"

#include "support/QtPrinters.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <limits>

using namespace brivane;

namespace json_test {

// Defaulted equality lets a whole decoded value be compared at once.
struct Sample {
    QString name;
    qint64 count = 0;
    std::optional<QString> note;
    std::optional<QList<QUuid>> ids;
    bool operator==(const Sample &) const = default;
};

JsonResult<Sample> sampleFromJson(const QJsonValue &value)
{
    // The name given here prefixes key paths in error messages, as the expected "Sample.name" and
    // "Sample.ids[0]" show.
    JsonReader r(value, QStringLiteral("Sample"));
    Sample s;
    s.name = r.string(QStringLiteral("name"));
    s.count = r.integer(QStringLiteral("count"));
    s.note = r.optString(QStringLiteral("note"));
    s.ids = r.optList(QStringLiteral("ids"), [](const QJsonValue &v) { return json::toUuid(v); });
    // Every read above runs even after one fails; finish yields s only if none failed, otherwise
    // the error, so one bad key fails the whole value.
    return r.finish(std::move(s));
}

// A text that fails to parse records a test failure and yields an undefined QJsonValue, so the
// test can go on.
QJsonValue parsed(const char *text)
{
    auto value = parseJson(QByteArray(text));
    EXPECT_TRUE(value.has_value()) << text;
    return value.value_or(QJsonValue());
}

TEST(JsonReader, ReadsRequiredAndOptionalKeys)
{
    // 3.0 is accepted as the integer 3, a null note reads as absent, the unknown key is ignored
    // and the missing ids list is nullopt.
    auto s = sampleFromJson(parsed(R"({"name":"a","count":3.0,"note":null,"unknown":1})"));
    ASSERT_TRUE(s.has_value()) << s.error().message.toStdString();
    EXPECT_EQ(s->name, QStringLiteral("a"));
    EXPECT_EQ(s->count, 3);
    EXPECT_FALSE(s->note.has_value());
    EXPECT_FALSE(s->ids.has_value());
}

TEST(JsonReader, FailsTheWholeValue)
{
    struct Case {
        const char *json;
        const char *mentions;
    };
    // Each case pairs bad input with a word its message must contain. The cases cover a missing
    // key named by path, null for a required string and a non-string value. They also cover
    // fractional, boolean or out-of-range counts, a wrongly typed optional, and a braced UUID
    // refused by toUuid at its index. A non-array list and a non-object top level complete the
    // set.
    const Case cases[] = {
        {R"({"count":1})", "Sample.name"},
        {R"({"name":null,"count":1})", "null"},
        {R"({"name":1,"count":1})", "expected a string"},
        {R"({"name":"a","count":3.5})", "integer"},
        {R"({"name":"a","count":true})", "integer"},
        {R"({"name":"a","count":1e300})", "integer"},
        {R"({"name":"a","count":1,"note":5})", "Sample.note"},
        {R"({"name":"a","count":1,"ids":["{6F9619FF-8B86-D011-B42D-00C04FC964FF}"]})", "Sample.ids[0]"},
        {R"({"name":"a","count":1,"ids":"x"})", "array"},
        {R"([1])", "object"},
    };
    for (const auto &c : cases) {
        auto s = sampleFromJson(parsed(c.json));
        ASSERT_FALSE(s.has_value()) << c.json;
        EXPECT_TRUE(s.error().message.contains(QLatin1StringView(c.mentions)))
            << c.json << " → " << s.error().message.toStdString();
    }
}

TEST(JsonReader, EnumerationsAcceptOnlyKnownRawValues)
{
    enum class Colour { red, blue };
    // Matching is exact, so "blue" in lower case is refused.
    const auto fromRaw = [](QStringView raw) -> std::optional<Colour> {
        if (raw == u"Red")
            return Colour::red;
        if (raw == u"Blue")
            return Colour::blue;
        return std::nullopt;
    };
    JsonReader good(parsed(R"({"c":"Blue"})"));
    EXPECT_EQ(good.enumeration<Colour>(QStringLiteral("c"), fromRaw), Colour::blue);
    // ok() reports that no read on this reader has failed.
    EXPECT_TRUE(good.ok());

    JsonReader bad(parsed(R"({"c":"blue"})"));
    (void)bad.enumeration<Colour>(QStringLiteral("c"), fromRaw);
    EXPECT_FALSE(bad.ok());
}

TEST(JsonText, ParsesAndWritesTopLevelScalars)
{
    // Any JSON value is accepted at top level, with surrounding whitespace; truncated and empty
    // input are refused.
    EXPECT_EQ(parsed("null"), QJsonValue(QJsonValue::Null));
    EXPECT_EQ(parsed(" \"x\" "), QJsonValue(QStringLiteral("x")));
    EXPECT_EQ(parsed("12"), QJsonValue(12));
    EXPECT_FALSE(parseJson("{\"a\":").has_value());
    EXPECT_FALSE(parseJson("").has_value());
    EXPECT_EQ(encodeJson(QJsonValue(QJsonValue::Null)).value(), QByteArray("null"));
    // encodeJson leaves "/" unescaped; escaping it is the separate escapeForwardSlashes pass.
    EXPECT_EQ(encodeJson(QStringLiteral("a/b")).value(), QByteArray("\"a/b\""));
}

TEST(JsonText, WritesSortedKeysAndRejectsNonFiniteNumbers)
{
    QJsonObject o{{QStringLiteral("b"), 1}, {QStringLiteral("a"), QStringLiteral("x/y")}};
    // Keys come out sorted: "b" is inserted first but written after "a".
    EXPECT_EQ(encodeJson(o).value(), QByteArray(R"({"a":"x/y","b":1})"));
    EXPECT_EQ(escapeForwardSlashes(encodeJson(o).value()), QByteArray(R"({"a":"x\/y","b":1})"));
    // A NaN nested inside an array inside an object still makes encoding fail as a whole.
    QJsonObject nan{{QStringLiteral("v"), QJsonArray{std::numeric_limits<double>::quiet_NaN()}}};
    EXPECT_FALSE(encodeJson(nan).has_value());
}

TEST(JsonWriting, OptionalsOnlyWhenPresent)
{
    QJsonObject o;
    // An empty optional leaves no key, a UUID is written upper case without braces, and a list
    // becomes an array.
    json::putOptional(o, QStringLiteral("a"), std::optional<QString>{});
    json::putOptional(o, QStringLiteral("b"), std::optional<QUuid>{QUuid(QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff"))});
    json::putOptional(o, QStringLiteral("c"), std::optional<QStringList>{QStringList{QStringLiteral("x")}});
    EXPECT_FALSE(o.contains(QStringLiteral("a")));
    EXPECT_EQ(o.value(QStringLiteral("b")).toString(), QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
    EXPECT_EQ(o.value(QStringLiteral("c")).toArray().size(), 1);
}

// A lone surrogate half escaped in JSON text reads as U+FFFD, in strings and keys at any
// depth, so no text read from outside carries one into what is written or sent later. An
// escaped pair is one character; an escaped backslash before "u" starts no escape.
TEST(JsonText, ALoneSurrogateHalfReadsAsTheReplacementCharacter)
{
    const QString fffd(QChar(0xFFFD));
    const QString grin = QStringLiteral("\U0001F600");
    // Wraps the expected text in a one-element array, matching the shape of most inputs.
    const auto array = [](const QString &text) { return QJsonValue(QJsonArray {text}); };
    struct Case {
        const char *name;
        QByteArray json;
        QJsonValue expected;
    };
    // In "an escaped backslash before u", the first string is a literal backslash followed by
    // plain text. The second is an escaped backslash followed by a real lone-half escape, which
    // becomes U+FFFD. In "a high half before a raw pair", raw UTF-8 after an escaped high half is
    // never joined to it.
    const QList<Case> cases {
        {"high half first", R"(["\ud83dab"])", array(fffd + u"ab"_qs)},
        {"high half inside", R"(["a\ud83db"])", array(u"a"_qs + fffd + u"b"_qs)},
        {"high half last", R"(["ab\ud83d"])", array(u"ab"_qs + fffd)},
        {"low half first", R"(["\udc00ab"])", array(fffd + u"ab"_qs)},
        {"low half inside", R"(["a\uDE00b"])", array(u"a"_qs + fffd + u"b"_qs)},
        {"low half last", R"(["ab\uDFFF"])", array(u"ab"_qs + fffd)},
        {"upper-case digits", R"(["\uD83D x \uDBFF"])", array(fffd + u" x "_qs + fffd)},
        {"a pair", R"(["a\ud83d\ude00b"])", array(u"a"_qs + grin + u"b"_qs)},
        {"a pair in upper case", R"(["\uD83D\uDE00"])", array(grin)},
        {"a pair the wrong way round", R"(["\ude00\ud83d"])", array(fffd + fffd)},
        {"two high halves before a low", R"(["\ud83d\ud83d\ude00"])", array(fffd + grin)},
        {"a high half before another escape", R"(["\ud83d\n\"x\""])", array(fffd + u"\n\"x\""_qs)},
        {"a high half before an escaped backslash", R"(["\ud83d\\udc00"])", array(fffd + u"\\udc00"_qs)},
        {"a high half before a raw pair", "[\"\\ud83d\xF0\x9F\x98\x80\"]", array(fffd + grin)},
        {"an escaped backslash before u", R"(["\\ud83d", "\\\ud83d"])", QJsonArray {u"\\ud83d"_qs, u"\\"_qs + fffd}},
        {"other escapes stay", R"(["\u00e9\u4e2d\u0041\ufffd"])", array(u"\u00e9\u4e2dA\ufffd"_qs)},
        {"in a key", R"({"\ud83d":1,"k\udc00":{"\ud83d\ude00":2}})",
            QJsonObject {{fffd, 1}, {u"k"_qs + fffd, QJsonObject {{grin, 2}}}}},
        {"nested", R"({"a":[{"b":["x\ud83d",["\udc00"]]}],"c":"\ud83d\ude00"})",
            QJsonObject {
                {u"a"_qs, QJsonArray {QJsonObject {{u"b"_qs, QJsonArray {u"x"_qs + fffd, QJsonArray {fffd}}}}}},
                {u"c"_qs, grin}}},
        {"a top-level string", R"( "\ud83d" )", QJsonValue(fffd)},
    };
    // Compared as written, where a half shows as its escape and U+FFFD as UTF-8.
    const auto written = [](const QJsonValue &value) {
        return QString::fromUtf8(QJsonDocument(QJsonArray {value}).toJson(QJsonDocument::Compact));
    };
    for (const Case &c : cases) {
        // Every case must parse, since halves are replaced rather than refused.
        const JsonResult<QJsonValue> value = parseJson(c.json);
        ASSERT_TRUE(value.has_value()) << c.name << ": " << value.error().message.toStdString();
        EXPECT_EQ(written(*value), written(c.expected)) << c.name;
    }
    // A raw half is not UTF-8: the text is refused, as any other text that is not.
    for (const QByteArray &raw : {QByteArray("[\"a\xED\xA0\xBD\"]"), QByteArray("{\"\xED\xB0\x80\":1}")})
        EXPECT_FALSE(parseJson(raw).has_value()) << raw.toHex().toStdString();
}

} // namespace json_test
