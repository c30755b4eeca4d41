/*
 * Checks the stored model preferences: two required choices, quick and deep, three optional
 * overrides and a version number. toJson writes only the overrides that are set. fromJson reads
 * them back with strict types for the version and every choice, and valid() then checks the
 * version and each present choice against the catalogue. Equality compares presence as well as
 * value.
 */
#include "core/modelservice/ModelPreferences.h"

#include "ModelChoiceValues.h"

#include <gtest/gtest.h>

using namespace brivane;
using test::choice;
using test::object;

TEST(ModelPreferences, DefaultsEncodeToThreeKeysAndRoundTrip)
{
    const ModelPreferences defaults;
    EXPECT_EQ(defaults.quick, choice("gpt-6.1-sol", "low"));
    EXPECT_EQ(defaults.deep, choice("gpt-6.1-sol", "medium"));
    EXPECT_TRUE(defaults.valid());
    // Keys come out sorted, so the default encoding is byte-exact: deep, quick and version, with
    // no override keys at all.
    EXPECT_EQ(encodeJson(defaults.toJson()).value(),
        QByteArray(
            R"({"deep":{"effort":"medium","model":"gpt-6.1-sol"},"quick":{"effort":"low","model":"gpt-6.1-sol"},"version":1})"));
    EXPECT_EQ(ModelPreferences::fromJson(defaults.toJson()).value(), defaults);

    ModelPreferences full = defaults;
    full.python = choice("gpt-6-luna", "none");
    full.preparation = choice("gpt-6-astra", "max");
    full.review = choice("gpt-6.1-sol", "high");
    const QJsonObject json = full.toJson();
    // Three required keys plus three set overrides make six.
    EXPECT_EQ(json.size(), 6);
    EXPECT_EQ(ModelPreferences::fromJson(json).value(), full);
}

TEST(ModelPreferences, EqualityTellsAbsentOverridesFromPresentOnes)
{
    const ModelPreferences defaults;
    ModelPreferences withOverride;
    withOverride.review = defaults.deep; // same as what it follows, still a difference
    EXPECT_NE(withOverride, defaults);
    ModelPreferences otherVersion;
    otherVersion.version = 2;
    EXPECT_NE(otherVersion, defaults);
    EXPECT_EQ(ModelPreferences(), defaults);
}

TEST(ModelPreferences, DecodingReadsNullOverridesAsAbsentAndNeedsTheCore)
{
    auto nulls = ModelPreferences::fromJson(object(R"({"version":1,"quick":{"model":"gpt-6-luna","effort":"none"},
        "deep":{"model":"gpt-6-astra","effort":"high"},"python":null,"review":{"model":"gpt-6-luna","effort":"low"}})"));
    ASSERT_TRUE(nulls.has_value()) << nulls.error().message.toStdString();
    EXPECT_FALSE(nulls->python.has_value());
    EXPECT_FALSE(nulls->preparation.has_value());
    EXPECT_EQ(nulls->review, choice("gpt-6-luna", "low"));
    // A null override decodes as absent and is left out when encoded again, so null and a missing
    // key end up the same.
    EXPECT_FALSE(nulls->toJson().contains(QStringLiteral("python")));

    // Each entry breaks one rule. The cases cover a missing core choice or version, a version that
    // is null, fractional or a string, a choice missing a text, and an override that is neither
    // null nor a complete choice object.
    const char *bad[] = {
        R"({"version":1,"quick":{"model":"gpt-6-luna","effort":"none"}})", // no deep
        R"({"quick":{"model":"a","effort":"b"},"deep":{"model":"a","effort":"b"}})", // no version
        R"({"version":null,"quick":{"model":"a","effort":"b"},"deep":{"model":"a","effort":"b"}})",
        R"({"version":1.5,"quick":{"model":"a","effort":"b"},"deep":{"model":"a","effort":"b"}})",
        R"({"version":"1","quick":{"model":"a","effort":"b"},"deep":{"model":"a","effort":"b"}})",
        R"({"version":1,"quick":{"model":"a"},"deep":{"model":"a","effort":"b"}})", // half a choice
        // An override of the wrong type.
        R"({"version":1,"quick":{"model":"a","effort":"b"},"deep":{"model":"a","effort":"b"},"python":"a"})",
        R"({"version":1,"quick":{"model":"a","effort":"b"},"deep":{"model":"a","effort":"b"},"review":{}})",
    };
    for (const char *json : bad)
        EXPECT_FALSE(ModelPreferences::fromJson(object(json)).has_value()) << json;
    // A top-level value that is not an object is rejected before any key is read.
    EXPECT_FALSE(ModelPreferences::fromJson(QJsonValue(QJsonArray())).has_value());
    // 1.0 is an integer.
    auto integral = ModelPreferences::fromJson(
        object(R"({"version":1.0,"quick":{"model":"a","effort":"b"},"deep":{"model":"a","effort":"b"}})"));
    EXPECT_TRUE(integral.has_value());
}

TEST(ModelPreferences, ValidNeedsVersionOneAndEveryPresentChoiceValid)
{
    struct Case {
        const char *name;
        // A plain function pointer works because the case lambdas capture nothing, so each
        // converts to one.
        void (*change)(ModelPreferences &);
        bool valid;
    };
    const Case cases[] = {
        {"defaults", [](ModelPreferences &) {}, true},
        {"version 2", [](ModelPreferences &p) { p.version = 2; }, false},
        {"version 0", [](ModelPreferences &p) { p.version = 0; }, false},
        {"quick outside catalogue", [](ModelPreferences &p) { p.quick = choice("gpt-7", "low"); }, false},
        {"deep with none on sol", [](ModelPreferences &p) { p.deep = choice("gpt-6.1-sol", "none"); }, false},
        {"valid overrides",
            [](ModelPreferences &p) {
                p.python = choice("gpt-6-luna", "none");
                p.preparation = choice("gpt-6-astra", "max");
                p.review = choice("gpt-6.1-sol", "xhigh");
            },
            true},
        {"python outside catalogue", [](ModelPreferences &p) { p.python = choice("gpt-7", "low"); }, false},
        {"preparation bad effort", [](ModelPreferences &p) { p.preparation = choice("gpt-6-astra", "none"); }, false},
        {"review bad effort", [](ModelPreferences &p) { p.review = choice("gpt-6-luna", "ultra"); }, false},
    };
    for (const Case &c : cases) {
        // Each case edits a fresh default value, so one change never leaks into the next case.
        ModelPreferences p;
        c.change(p);
        EXPECT_EQ(p.valid(), c.valid) << c.name;
    }
}
