/*
 * Pins the model catalogue, the efforts each model accepts, validity, the output budget and the
 * JSON form of a model choice. Only the first catalogue model accepts "none". Every other name, in
 * the catalogue or not, reports the common five efforts, yet valid() also needs the model itself
 * to be in the catalogue. Decoding and validating stay separate: fromJson only checks shape, so a
 * caller has to call valid() on what it returns.
 */
#include "core/modelservice/ModelChoice.h"

#include "ModelChoiceValues.h"

#include <gtest/gtest.h>

#include <limits>

using namespace brivane;
using test::choice;
using test::object;

TEST(ModelChoice, CatalogueListsModelsAndEffortsInPickerOrder)
{
    EXPECT_EQ(ModelChoice::models(),
        (QStringList{QStringLiteral("gpt-6-luna"), QStringLiteral("gpt-6.1-sol"), QStringLiteral("gpt-6-astra")}));
    // The routing choice is the first catalogue model with effort "none", a pairing only that
    // model allows.
    EXPECT_EQ(ModelChoice::routing(), choice("gpt-6-luna", "none"));

    const QStringList common{QStringLiteral("low"), QStringLiteral("medium"), QStringLiteral("high"),
        QStringLiteral("xhigh"), QStringLiteral("max")};
    EXPECT_EQ(ModelChoice::efforts(u"gpt-6-luna"), QStringList{QStringLiteral("none")} + common);
    EXPECT_EQ(ModelChoice::efforts(u"gpt-6.1-sol"), common);
    EXPECT_EQ(ModelChoice::efforts(u"gpt-6-astra"), common);
    // Outside the catalogue, and a case variant of luna, still get the common five.
    EXPECT_EQ(ModelChoice::efforts(u"gpt-7"), common);
    EXPECT_EQ(ModelChoice::efforts(u"GPT-6-LUNA"), common);
}

TEST(ModelChoice, ValidOnlyForCatalogueModelsWithTheirEfforts)
{
    // Matching is case-sensitive on both texts, and a near name outside the catalogue counts as
    // unknown.
    const std::pair<ModelChoice, bool> cases[] = {
        {choice("gpt-6-luna", "none"), true},
        {choice("gpt-6-luna", "max"), true},
        {choice("gpt-6.1-sol", "none"), false},
        {choice("gpt-6.1-sol", "low"), true},
        {choice("gpt-6-astra", "xhigh"), true},
        {choice("gpt-6-astra", "extreme"), false},
        {choice("gpt-6-astra", "High"), false},
        {choice("GPT-6-astra", "high"), false},
        {choice("gpt-7", "low"), false},
        {choice("gpt-5.6-luna", "none"), false},
        {choice("", ""), false},
        {ModelChoice::routing(), true},
    };
    for (const auto &[value, valid] : cases)
        EXPECT_EQ(value.valid(), valid) << value.model.toStdString() << " / " << value.effort.toStdString();
}

TEST(ModelChoice, OutputBudgetAddsTheEffortReserveUpToTheCeiling)
{
    struct Case {
        const char *effort;
        qint64 visible;
        qint64 budget;
    };
    // Each effort adds a fixed reserve to the visible size: low 3000, medium 7000, high 13000,
    // xhigh 21000 and max 29000, capped at 32000. Max with 3000 reaches the cap exactly, since
    // 3000 + 29000 = 32000.
    const Case cases[] = {
        {"none", 1800, 1800},
        {"low", 1800, 4800},
        {"medium", 1800, 8800},
        {"high", 1800, 14800},
        {"xhigh", 1800, 22800},
        {"max", 1800, 30800},
        {"max", 3000, 32000},
        {"max", 5000, 32000},
        {"turbo", 1800, 1800}, // unknown effort adds nothing
        {"", 40000, 32000}, // above the ceiling on its own
        {"low", 0, 3000},
        {"high", std::numeric_limits<qint64>::max(), 32000},
    };
    // The largest qint64 with high still yields the ceiling, so adding the reserve never wraps to
    // a small or negative budget.
    for (const Case &c : cases)
        EXPECT_EQ(choice("gpt-6-luna", c.effort).outputBudget(c.visible), c.budget) << c.effort << " " << c.visible;
}

TEST(ModelChoice, JsonNeedsBothTexts)
{
    const ModelChoice value = choice("gpt-6-astra", "high");
    EXPECT_EQ(value.toJson(), object(R"({"model":"gpt-6-astra","effort":"high"})"));
    EXPECT_EQ(ModelChoice::fromJson(value.toJson()).value(), value);

    // Each entry lacks a key or has a non-string value for one, and any of these makes decoding
    // fail.
    const char *bad[] = {
        R"({"model":"gpt-6-astra"})",
        R"({"effort":"high"})",
        R"({"model":"gpt-6-astra","effort":null})",
        R"({"model":"gpt-6-astra","effort":3})",
        R"({"model":true,"effort":"high"})",
    };
    for (const char *json : bad)
        EXPECT_FALSE(ModelChoice::fromJson(object(json)).has_value()) << json;
    // A top-level value that is not an object is rejected as well.
    EXPECT_FALSE(ModelChoice::fromJson(QJsonValue(QStringLiteral("gpt-6-astra"))).has_value());
    // Decoding does not judge the catalogue: an unknown model reads and is merely not valid.
    auto unknown = ModelChoice::fromJson(object(R"({"model":"gpt-7","effort":"low","extra":1})"));
    ASSERT_TRUE(unknown.has_value());
    EXPECT_FALSE(unknown->valid());
}
