/*
 * Tests the keyword line built from free text for a shared search. It checks a fixed list of 58
 * stop words, lower-cased de-duplicated words in first-seen order, Chinese text split into words,
 * and caps on how many words are kept, how much input is read and how long the line may be. The
 * table cases show which characters count as part of a word, and that a word carrying an
 * apostrophe, dot or underscore is dropped whole rather than split.
 */
#include "core/knowledge/SharedQuery.h"

#include "core/foundation/TextUnits.h"

#include <gtest/gtest.h>

using namespace brivane;

TEST(SharedQueryTest, StopWordListIsTheFixedOne)
{
    EXPECT_EQ(SharedQuery::stopWords().size(), 58);
    EXPECT_TRUE(SharedQuery::stopWords().contains(QStringLiteral("为什么")));
    EXPECT_TRUE(SharedQuery::stopWords().contains(QStringLiteral("should")));
}

TEST(SharedQueryTest, KeywordLines)
{
    // A run of 80 letters is the longest word that is kept; the same run with one more letter is
    // dropped.
    const QString long80(80, u'k');
    struct Case {
        const char *name;
        QString text;
        QString keywords;
    };
    const Case cases[] = {
        {"empty", QString(), QString()},
        {"only stop words and single letters", QStringLiteral("What is a b c? Tell me about it, I do."), QString()},
        {"content words in order", QStringLiteral("Tell me about your Kubernetes migration, please?"),
            QStringLiteral("kubernetes migration please")},
        {"case and repetition", QStringLiteral("Raft raft RAFT consensus"), QStringLiteral("raft consensus")},
        {"80 letters kept, 81 dropped", long80 + QStringLiteral(" ") + long80 + QStringLiteral("x tree"),
            long80 + QStringLiteral(" tree")},
        {"apostrophe, dot and underscore words dropped whole", QStringLiteral("don't use node.js or snake_case today"),
            QStringLiteral("use or today")},
        {"symbols are not part of words", QStringLiteral("C++ and C# #hashtags"), QStringLiteral("hashtags")},
        {"digits are letters enough", QStringLiteral("HTTP2 vs 3"), QStringLiteral("http2 vs")},
        {"accented words stay whole", QStringLiteral("Café résumé naïve"), QStringLiteral("café résumé naïve")},
        {"Chinese without spaces", QStringLiteral("什么是分布式系统的一致性"), QStringLiteral("分布 系统 一致性")},
        {"mixed scripts", QStringLiteral("请介绍一下 Kafka 消息队列的设计"),
            QStringLiteral("介绍 一下 kafka 消息 队列 设计")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SharedQuery::keywords(c.text), c.keywords);
    }
}

TEST(SharedQueryTest, BoundedOnEveryAxis)
{
    // 40 distinct words: the first 32 are taken, in order.
    QStringList words;
    for (int n = 0; n < 40; ++n)
        words.append(QStringLiteral("word%1").arg(n, 2, 10, QLatin1Char('0')));
    // Word names are zero-padded to two digits, so every word is distinct and the kept ones are
    // word00 to word31.
    EXPECT_EQ(SharedQuery::keywords(words.join(u' ')), words.mid(0, 32).join(u' '));

    // Only the first 4,000 characters are read: a word that begins after them never shows.
    const QString filler = QString(3994, u' ') + QStringLiteral("early");
    EXPECT_EQ(SharedQuery::keywords(filler + QStringLiteral(" late")), QStringLiteral("early"));
    // A word cut at the 4,000th character is kept as far as it was read.
    EXPECT_EQ(SharedQuery::keywords(QString(3997, u' ') + QStringLiteral("abcdef")), QStringLiteral("abc"));

    // 32 words of 80 letters make 2,591 characters: the line is cut to 1,900, inside a word.
    QStringList longWords;
    for (int n = 0; n < 40; ++n)
        longWords.append(QString(78, QChar(u'a' + n % 26)) + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')));
    const QString line = SharedQuery::keywords(longWords.join(u' '));
    EXPECT_EQ(graphemeCount(line), 1900);
    // The cut line is a prefix of the joined input, so the cap keeps the words in their original
    // order and can end in the middle of one.
    EXPECT_TRUE(longWords.join(u' ').startsWith(line));
}
