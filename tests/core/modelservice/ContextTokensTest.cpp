/*
 * Checks the token estimate, allowance and digest helpers, the per-workload limit table and the
 * user-facing failure texts against fixed expected values. The estimate splits the UTF-8 bytes of
 * a text into ASCII and other bytes and rounds each group up on its own. The surrogate test shows
 * the estimate is taken over the same converted bytes the digest hashes. The workload table is
 * checked in the order allContextWorkloads lists it, so reordering that list breaks the index
 * match.
 */
#include "core/modelservice/ContextFailure.h"
#include "core/modelservice/ContextTokens.h"
#include "core/modelservice/ContextWorkload.h"

#include <gtest/gtest.h>

using namespace brivane;

// ASCII bytes count a third of a token and other bytes a half, each group rounded up. For example,
// "abcd" gives (4 + 2) / 3 = 2 and "é" gives (2 + 1) / 2 = 1, and an empty text gives 0.
TEST(ContextTokens, EstimatesFromUtf8ByteClasses)
{
    const struct {
        const char *text;
        qint64 tokens;
    } cases[] = {
        {"", 0},
        {"a", 1},
        {"abc", 1},
        {"abcd", 2},
        {"é", 1},          // 2 bytes
        {"中", 2},         // 3 bytes
        {"中文", 3},       // 6 bytes
        {"a中", 3},        // 1 + 2
        {"abcdef中文", 5}, // 2 + 3
        {"😀", 2},         // 4 bytes
        {"e\u0301", 2},    // 1 ASCII + 2 bytes of the combining mark
        {"ab é cd é", 5},  // 7 ASCII and 4 other bytes, rounded once: 3 + 2
    };
    for (const auto &c : cases) {
        // The literals are UTF-8 source text, so fromUtf8 gives back the characters whose byte
        // counts the case comments name.
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(ContextTokens::estimate(text), c.tokens) << c.text;
    }
}

TEST(ContextTokens, EstimateCountsWhatUtf8ConversionWrites)
{
    // Conversion writes an unpaired surrogate as "?", so estimate and digest see the same bytes.
    const QString broken = QString(QChar(0xD800)) + QStringLiteral("ab") + QChar(0xDC00);
    const QByteArray utf8 = broken.toUtf8();
    qint64 ascii = 0;
    for (const char byte : utf8)
        ascii += static_cast<unsigned char>(byte) < 0x80 ? 1 : 0;
    const qint64 other = utf8.size() - ascii;
    // Rebuilds the formula from the converted bytes. "?ab?" is four ASCII bytes and no others, so
    // (4 + 2) / 3 + (0 + 1) / 2 = 2.
    EXPECT_EQ(ContextTokens::estimate(broken), (ascii + 2) / 3 + (other + 1) / 2);
    EXPECT_EQ(ContextTokens::estimate(broken), 2);
    EXPECT_EQ(ContextTokens::estimate(QString(QChar(0xD83D)) + QChar(0xDE00)), 2) << "a valid pair is one 4-byte scalar";
}

// The allowance is the size plus its tenth, by integer division, plus 2048. So 15 gives 15 + 1 +
// 2048 = 2064, and 9 adds no tenth.
TEST(ContextTokens, AllowanceAddsATenthAndAFixedReserve)
{
    const std::pair<qint64, qint64> cases[] = {{0, 2048}, {9, 2057}, {15, 2064}, {10000, 13048}};
    for (const auto &[size, allowance] : cases)
        EXPECT_EQ(ContextTokens::allowance(size), allowance) << size;
}

// Both overloads hash UTF-8 bytes and print lower-case hex. So a null QString digests like an
// empty byte array, and a non-ASCII text digests like its toUtf8 result.
TEST(ContextTokens, DigestIsLowerCaseSha256OfUtf8)
{
    EXPECT_EQ(ContextTokens::digest(QByteArray()),
              QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    EXPECT_EQ(ContextTokens::digest(QString()), ContextTokens::digest(QByteArray()));
    const QString text = QString::fromUtf8("Grüße 中文");
    EXPECT_EQ(ContextTokens::digest(text), ContextTokens::digest(text.toUtf8()));
    EXPECT_EQ(ContextTokens::digest(QStringLiteral("abc")),
              QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

TEST(ContextWorkload, LimitsAndRawValues)
{
    const struct {
        ContextWorkload workload;
        const char *raw;
        qint64 soft;
        qint64 hard;
        qint64 target;
    } cases[] = {
        {ContextWorkload::interpret, "interpret", 24000, 32000, 16000},
        {ContextWorkload::generate, "generate", 128000, 240000, 80000},
        {ContextWorkload::compact, "compact", 24000, 32000, 16000},
        {ContextWorkload::verify, "verify", 4000, 8000, 16000},
        {ContextWorkload::research, "research", 2000, 2000, 16000},
        {ContextWorkload::insights, "insights", 64000, 96000, 16000},
    };
    // The table follows allContextWorkloads index by index, so the size check and the per-index
    // comparison fail if the list gains, loses or reorders a workload.
    ASSERT_EQ(std::size(cases), allContextWorkloads.size());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        EXPECT_EQ(allContextWorkloads[i], c.workload);
        EXPECT_EQ(rawValue(c.workload), QString::fromUtf8(c.raw));
        EXPECT_EQ(contextWorkloadFromRaw(QString::fromUtf8(c.raw)), c.workload);
        EXPECT_EQ(softLimit(c.workload), c.soft) << c.raw;
        EXPECT_EQ(hardLimit(c.workload), c.hard) << c.raw;
        EXPECT_EQ(compactedTarget(c.workload), c.target) << c.raw;
    }
    // Parsing is exact: there is no case folding and no trimming, and the empty text is no
    // workload.
    for (const char *raw : {"INSIGHTS", "Insights", " insights", "insights ", ""})
        EXPECT_FALSE(contextWorkloadFromRaw(QString::fromUtf8(raw)).has_value()) << raw;
}

TEST(ContextFailure, DescriptionsAreTheUserTexts)
{
    EXPECT_EQ(ContextFailure::service(QStringLiteral("Service unavailable (503).")).description(),
              QStringLiteral("Service unavailable (503)."));
    EXPECT_EQ(ContextFailure::tooLarge().description(),
              QStringLiteral("The current question and protected context exceed the safe input budget. Show only "
                             "relevant material on screen or shorten the session brief, then retry. Captions and "
                             "original history are preserved."));
    EXPECT_EQ(ContextFailure::invalidSummary().description(),
              QStringLiteral("History summary validation failed; original evidence was preserved."));
    // Two service failures with different texts compare unequal, so the message takes part in
    // equality.
    EXPECT_NE(ContextFailure::service(QStringLiteral("a")), ContextFailure::service(QStringLiteral("b")));
}
