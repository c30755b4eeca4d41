#include "core/foundation/Json.h"

#include <gtest/gtest.h>

#include <limits>

using namespace brivane;

namespace {

struct Sample {
    QString name;
    qint64 count = 0;
    std::optional<QString> note;
    std::optional<QList<QUuid>> ids;
    bool operator==(const Sample &) const = default;
};

JsonResult<Sample> sampleFromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("Sample"));
    Sample s;
    s.name = r.string(QStringLiteral("name"));
    s.count = r.integer(QStringLiteral("count"));
    s.note = r.optString(QStringLiteral("note"));
    s.ids = r.optList(QStringLiteral("ids"), [](const QJsonValue &v) { return json::toUuid(v); });
    return r.finish(std::move(s));
}

QJsonValue parsed(const char *text)
{
    auto value = parseJson(QByteArray(text));
    EXPECT_TRUE(value.has_value()) << text;
    return value.value_or(QJsonValue());
}

} // namespace

TEST(JsonReader, ReadsRequiredAndOptionalKeys)
{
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
    const auto fromRaw = [](QStringView raw) -> std::optional<Colour> {
        if (raw == u"Red")
            return Colour::red;
        if (raw == u"Blue")
            return Colour::blue;
        return std::nullopt;
    };
    JsonReader good(parsed(R"({"c":"Blue"})"));
    EXPECT_EQ(good.enumeration<Colour>(QStringLiteral("c"), fromRaw), Colour::blue);
    EXPECT_TRUE(good.ok());

    JsonReader bad(parsed(R"({"c":"blue"})"));
    (void)bad.enumeration<Colour>(QStringLiteral("c"), fromRaw);
    EXPECT_FALSE(bad.ok());
}

TEST(JsonText, ParsesAndWritesTopLevelScalars)
{
    EXPECT_EQ(parsed("null"), QJsonValue(QJsonValue::Null));
    EXPECT_EQ(parsed(" \"x\" "), QJsonValue(QStringLiteral("x")));
    EXPECT_EQ(parsed("12"), QJsonValue(12));
    EXPECT_FALSE(parseJson("{\"a\":").has_value());
    EXPECT_FALSE(parseJson("").has_value());
    EXPECT_EQ(encodeJson(QJsonValue(QJsonValue::Null)).value(), QByteArray("null"));
    EXPECT_EQ(encodeJson(QStringLiteral("a/b")).value(), QByteArray("\"a/b\""));
}

TEST(JsonText, WritesSortedKeysAndRejectsNonFiniteNumbers)
{
    QJsonObject o{{QStringLiteral("b"), 1}, {QStringLiteral("a"), QStringLiteral("x/y")}};
    EXPECT_EQ(encodeJson(o).value(), QByteArray(R"({"a":"x/y","b":1})"));
    EXPECT_EQ(escapeForwardSlashes(encodeJson(o).value()), QByteArray(R"({"a":"x\/y","b":1})"));
    QJsonObject nan{{QStringLiteral("v"), QJsonArray{std::numeric_limits<double>::quiet_NaN()}}};
    EXPECT_FALSE(encodeJson(nan).has_value());
}

TEST(JsonWriting, OptionalsOnlyWhenPresent)
{
    QJsonObject o;
    json::putOptional(o, QStringLiteral("a"), std::optional<QString>{});
    json::putOptional(o, QStringLiteral("b"), std::optional<QUuid>{QUuid(QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff"))});
    json::putOptional(o, QStringLiteral("c"), std::optional<QStringList>{QStringList{QStringLiteral("x")}});
    EXPECT_FALSE(o.contains(QStringLiteral("a")));
    EXPECT_EQ(o.value(QStringLiteral("b")).toString(), QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
    EXPECT_EQ(o.value(QStringLiteral("c")).toArray().size(), 1);
}
