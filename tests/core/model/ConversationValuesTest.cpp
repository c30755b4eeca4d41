/*
 * Checks the JSON readers and writers of KnowledgeItem, Transcript and PromptEntry, and the
 * raw-value mappings of several enumerations. Readers get objects built by object(). They must
 * ignore unknown keys but reject a whole document when one field has the wrong type or value.
 * Writers must leave out absent optional fields, and a written object must read back equal to its
 * source. The last test runs questionTypePreset over titles whose expected types show which rule
 * is tried first.
 */
#include "core/insights/InsightMode.h"
#include "core/model/ConversationLanguage.h"
#include "core/model/KnowledgeItem.h"
#include "core/model/OverlayColor.h"
#include "core/model/PromptEntry.h"
#include "core/model/Transcript.h"
#include "core/policy/QuestionType.h"

#include <gtest/gtest.h>

using namespace brivane;

namespace conversation_values_test {

QJsonObject object(const char *text)
{
    // value() assumes the text is valid JSON describing an object.
    return parseJsonObject(QByteArray(text)).value();
}

SharedKnowledgeHit hit()
{
    // Every field of the shared hit is filled, so the PromptEntry round trip compares a fully
    // populated reference.
    return SharedKnowledgeHit{QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"), QStringLiteral("e"), QStringLiteral("v"),
                              QStringLiteral("p"), QStringLiteral("Pack"), QStringLiteral("Title"), QStringLiteral("Body"),
                              QStringLiteral("https://example.org"), 0.5};
}

TEST(KnowledgeItem, CategoryDefaultsToStoryAndIsStoredWhenWritten)
{
    KnowledgeItem item = KnowledgeItem::make(QStringLiteral("t"), QStringLiteral("b"), true);
    // With no stored category, category() reports "story" and nothing is written.
    EXPECT_EQ(item.category(), QStringLiteral("story"));
    EXPECT_FALSE(item.toJson().contains(QStringLiteral("storedCategory")));
    // Setting the category, even to the default "story", makes it stored and written.
    item.setCategory(QStringLiteral("story"));
    EXPECT_EQ(item.toJson().value(QStringLiteral("storedCategory")).toString(), QStringLiteral("story"));
    item.setCategory(QStringLiteral("idea"));
    auto back = KnowledgeItem::fromJson(item.toJson());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, item);
    EXPECT_EQ(back->category(), QStringLiteral("idea"));

    KnowledgeItem other = item;
    // directoryPath takes part in equality, so the copies differ.
    other.directoryPath = QStringLiteral("A / B");
    EXPECT_NE(other, item);
}

TEST(KnowledgeItem, ReadsIdsCaseInsensitivelyAndOptionalNullsAsAbsent)
{
    // A lower-case id is accepted, a null kind reads as absent, and the extra key is ignored.
    auto item = KnowledgeItem::fromJson(object(R"({"id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","title":"t","body":"b",
        "selected":false,"kind":null,"tags":["x"],"sectionID":"6F9619FF-8B86-D011-B42D-00C04FC964FF","extra":1})"));
    ASSERT_TRUE(item.has_value()) << item.error().message.toStdString();
    EXPECT_FALSE(item->kind.has_value());
    EXPECT_EQ(item->tags, QStringList{QStringLiteral("x")});
    // The id is written back in upper case whatever case it was read in.
    EXPECT_EQ(item->toJson().value(QStringLiteral("id")).toString(), QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
    EXPECT_EQ(item->category(), QStringLiteral("story"));
    EXPECT_FALSE(item->toJson().contains(QStringLiteral("kind")));
}

TEST(ConversationValues, MalformedDocumentsFail)
{
    const char *bad[] = {
        R"({"id":"a","speaker":"You","text":"x","time":1})",                  // Transcript without isFinal
        R"({"id":"a","speaker":"you","text":"x","isFinal":true,"time":1})",   // speaker case differs
        R"({"id":"a","speaker":"You","text":"x","isFinal":1,"time":1})",      // number for a boolean
    };
    // Each document breaks one rule: isFinal is missing, speaker is "you" instead of the exact
    // "You", or isFinal holds a number instead of a boolean.
    for (const char *json : bad)
        EXPECT_FALSE(Transcript::fromJson(object(json)).has_value()) << json;
    // A fractional time is accepted, and "You" maps to Speaker::candidate.
    auto you = Transcript::fromJson(object(R"({"id":"a","speaker":"You","text":"x","isFinal":true,"time":1.5})"));
    ASSERT_TRUE(you.has_value());
    EXPECT_EQ(you->speaker, Speaker::candidate);

    // A non-UUID id or a non-string tag fails the whole item.
    EXPECT_FALSE(KnowledgeItem::fromJson(object(R"({"id":"not-a-uuid","title":"t","body":"b","selected":true})")).has_value());
    EXPECT_FALSE(KnowledgeItem::fromJson(object(R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","title":"t","body":"b","selected":true,"tags":[1]})")).has_value());
    // A section object with only kind and title fails the whole entry.
    EXPECT_FALSE(PromptEntry::fromJson(object(R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","title":"t","kind":"k","body":"b",
        "bullets":[],"sources":[],"time":0,"sections":[{"kind":"code","title":"t"}]})")).has_value());
}

TEST(PromptEntry, OptionalListsRoundTrip)
{
    PromptEntry plain = PromptEntry::make(QStringLiteral("t"), QStringLiteral("k"), QStringLiteral("b"), {QStringLiteral("x")},
                                          {}, std::nullopt, std::nullopt, 3.25);
    const QJsonObject json = plain.toJson();
    // With no shared references and no sections, both keys are left out of the JSON.
    EXPECT_FALSE(json.contains(QStringLiteral("sharedReferences")));
    EXPECT_FALSE(json.contains(QStringLiteral("sections")));
    EXPECT_EQ(PromptEntry::fromJson(json).value(), plain);

    PromptEntry rich = plain;
    rich.sharedReferences = QList<SharedKnowledgeHit>{hit()};
    rich.sections = QList<AnswerSection>{{QStringLiteral("code"), QStringLiteral("Code"), QStringLiteral("int x;")}};
    // Once set, both lists survive the round trip.
    EXPECT_EQ(PromptEntry::fromJson(rich.toJson()).value(), rich);
    EXPECT_NE(rich, plain);
}

TEST(Enumerations, MatchRawValuesExactly)
{
    // Raw values are fixed strings that need not match the case name: blue is written as "Ice",
    // and "blue" is not read back.
    EXPECT_EQ(rawValue(OverlayColor::blue), QStringLiteral("Ice"));
    EXPECT_FALSE(overlayColorFromRaw(u"blue").has_value());
    EXPECT_EQ(overlayColorFromRaw(u"Lavender"), OverlayColor::lavender);
    EXPECT_EQ(insightModeFromRaw(u"On demand"), InsightMode::onDemand);
    // Matching is exact, so any change in letter case fails.
    EXPECT_FALSE(insightModeFromRaw(u"On Demand").has_value());
    EXPECT_FALSE(insightModeFromRaw(u"on demand").has_value());
    EXPECT_EQ(conversationLanguageFromRaw(u"chinese"), ConversationLanguage::chinese);
    // The same language gives different locale strings for text recognition and for speech.
    EXPECT_EQ(ocrLocale(ConversationLanguage::chinese), QStringLiteral("zh-Hans"));
    EXPECT_EQ(speechLocale(ConversationLanguage::chinese), QStringLiteral("zh-CN"));
    EXPECT_EQ(questionTypeFromRaw(u"design_review"), QuestionType::design_review);
    EXPECT_FALSE(questionTypeFromRaw(u"System_Design").has_value());
}

TEST(QuestionTypePreset, FirstMatchingRuleDecides)
{
    const std::pair<const char16_t *, QuestionType> cases[] = {
        {u"", QuestionType::mixed},
        {u"Mixed interview", QuestionType::mixed},
        {u"HR screen", QuestionType::motivation},
        {u"Recruiter call", QuestionType::motivation},
        {u"HR / Recruiter chat", QuestionType::motivation},
        {u"Chrome extension", QuestionType::mixed},
        {u"HTML", QuestionType::ml_design},
        {u"HTML coding", QuestionType::coding},
        {u"ML system design", QuestionType::ml_design},
        {u"System design review", QuestionType::design_review},
        {u"Behavioral", QuestionType::behavioral},
        {u"People management", QuestionType::behavioral},
        {u"Project deep dive", QuestionType::project},
        {u"LLM post-training", QuestionType::ml_design},
        {u"Knowledge check", QuestionType::knowledge},
        {u"Motivation", QuestionType::motivation},
        {u"System design", QuestionType::system_design},
    };
    // The expectations show a fixed rule order. "HTML coding" is coding while "HTML" alone is
    // ml_design. "HR / Recruiter chat" is motivation, and "Chrome extension" stays mixed although
    // it contains "hr" in lower case.
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(questionTypePreset(QStringView(text)), expected) << QString::fromUtf16(text).toStdString();
}

} // namespace conversation_values_test
