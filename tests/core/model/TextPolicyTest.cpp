/*
 * Tests TextPolicy, which normalises text, recognises bare acknowledgements, decides whether an
 * utterance is long enough to act on for each speaker, and ranks selected knowledge items by
 * keywords shared with a question. Helpers build UTF-8 strings and knowledge items and reduce
 * results to titles, so rankings compare as ordered lists.
 */
#include "core/model/TextPolicy.h"

#include <gtest/gtest.h>

using namespace brivane;

namespace text_policy_test {

struct TextCase {
    const char *text;
    bool expected;
};

QString utf8(const char *text)
{
    return QString::fromUtf8(text);
}

// Items are selected unless told otherwise; retrieve skips unselected ones.
KnowledgeItem item(const char *title, const char *body, bool selected = true)
{
    return KnowledgeItem::make(utf8(title), utf8(body), selected);
}

QStringList titles(const QList<KnowledgeItem> &items)
{
    QStringList result;
    for (const KnowledgeItem &entry : items)
        result.append(entry.title);
    return result;
}

TEST(TextPolicy, NormalizesWhiteSpaceAndCase)
{
    // Normalising trims, lowercases and collapses every run of white space, tabs and CR LF
    // included, to one space.
    EXPECT_EQ(TextPolicy::normalized(utf8("\t Hello \n\r\n  WoRLD\t")), QStringLiteral("hello world"));
    // Non-breaking, line-separator and ideographic spaces count as white space too.
    EXPECT_EQ(TextPolicy::normalized(utf8("A\u00a0B\u2028C\u3000D")), QStringLiteral("a b c d"));
    EXPECT_EQ(TextPolicy::normalized(utf8(" \n ")), QString());
}

TEST(TextPolicy, RecognisesWholeAcknowledgementsOnly)
{
    // Case, surrounding white space, quotes and trailing punctuation, an ellipsis and full-width
    // marks included, are ignored, but the whole text must be one acknowledgement: repeats, extra
    // words and inner dots fail.
    const TextCase cases[] = {
        {"Thank You.", true},
        {"  OK!! ", true},
        {"\"Please   continue…\"", true},
        {"嗯", true},
        {"谢谢。", true},
        {"好的！", true},
        {"ok ok", false},
        {"okay, next", false},
        {"thank you very much", false},
        {"o.k.", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TextPolicy::isAcknowledgment(utf8(c.text)), c.expected) << c.text;
}

TEST(TextPolicy, InterviewerNeedsMoreThanThreeCharacters)
{
    // Length counts user-perceived characters: each e with a combining accent is one, so six code
    // units make three.
    const TextCase cases[] = {
        {"Why?", true},
        {"Hi!", false},
        {"Okay!", false},           // acknowledgement, whatever its length
        {" ab ", true},             // white space counts
        {"e\u0301e\u0301e\u0301", false}, // three characters in six code units
        {"为什么呢", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TextPolicy::eligible(utf8(c.text), Speaker::interviewer), c.expected) << c.text;
}

TEST(TextPolicy, CandidateNeedsSevenWordsOrTwelveIdeographs)
{
    // Words split on plain spaces only, ignoring empty pieces; ideographs are counted on their
    // own, and mixed text must meet one of the two rules by itself.
    const TextCase cases[] = {
        {"one two three four five six seven", true},
        {"one two three four five six", false},
        {"  one  two three four five   six  ", false},
        {"one\ntwo\nthree\nfour\nfive\nsix\nseven", false},  // line breaks do not split
        {"one\ttwo three four five six seven", false},        // nor do tabs: six pieces
        {"我在上一家公司负责支付系", true},                     // 12 ideographs
        {"我在上一家公司负责支付", false},                       // 11 ideographs
        {"我在上一家公司负责支付, ok", false},                   // 11 ideographs, two pieces
        {"谢谢", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TextPolicy::eligible(utf8(c.text), Speaker::candidate), c.expected) << c.text;
}

TEST(TextPolicy, RetrieveRanksSelectedEntriesBySharedKeywords)
{
    // Of the question's keywords, Both shares four (kafka, lag, redis, load), Queue and Other two
    // each, Cache one; Unselected and the empty-body item are skipped. Ties keep list order, so
    // Queue precedes Other.
    const QList<KnowledgeItem> items{
        item("Cache", "Redis eviction"),
        item("Queue", "Kafka consumer lag"),
        item("Both", "Kafka lag and Redis load"),
        item("Unselected", "Redis Kafka cache", false),
        item("Empty body redis kafka", ""),
        item("Other", "Redis load shedding"),
    };
    EXPECT_EQ(titles(TextPolicy::retrieve(u"How did you handle REDIS load and Kafka lag?", items, 10)),
              (QStringList{"Both", "Queue", "Other", "Cache"}));
    // The limit caps the result, and a limit of zero gives nothing.
    EXPECT_EQ(titles(TextPolicy::retrieve(u"How did you handle REDIS load and Kafka lag?", items, 1)),
              QStringList{"Both"});
    EXPECT_TRUE(TextPolicy::retrieve(u"redis", items, 0).isEmpty());
    EXPECT_EQ(titles(TextPolicy::retrieve(u"cache", items, 10)), (QStringList{"Cache"}))
        << "the title counts too";
}

TEST(TextPolicy, RetrieveIgnoresShortWordsStopWordsAndRepeats)
{
    const QList<KnowledgeItem> items{
        item("A", "go to db and the api it is for you with that your"),
        item("B", "scaling scaling scaling"),
        item("C", "scaling latency"),
        item("D", "系统设计 经验"),
    };
    // Every word here is shorter than three letters or a stop word, so no keyword remains to
    // match.
    EXPECT_TRUE(TextPolicy::retrieve(u"go to db and the it is for you with that your", items, 5).isEmpty());
    // Repeated words count once, so B ties with nothing and keeps its place behind C.
    EXPECT_EQ(titles(TextPolicy::retrieve(u"scaling latency scaling", items, 5)), (QStringList{"C", "B"}));
    // An ideographic word followed by a question mark still matches.
    EXPECT_EQ(titles(TextPolicy::retrieve(u"系统设计?", items, 5)), QStringList{"D"});
    EXPECT_EQ(titles(TextPolicy::retrieve(u"api", items, 5)), QStringList{"A"}) << "three letters are enough";
}

} // namespace text_policy_test
