#include "platform/speech/SpeechBacklog.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <cmath>

namespace brivane {
namespace speech_backlog_test {

// Pieces of an eighth of a second, so the sums are exact: a line ends after 5 quiet pieces, of
// which the last 2 lead into the next line, and at most 10 speech pieces wait.
constexpr double piece = 0.125;
constexpr SpeechBacklog::Limits limits {10 * piece, 5 * piece, 2 * piece};

AudioBuffer pieceOfAudio()
{
    return AudioBuffer::fromFloats(8000, QList<float>(1000, 0.0f));
}

struct Played {
    QString kept; // the pieces given, each as given when the recogniser gets it, "_" when it went
    int reports = 0;
};

// Plays a script on a backlog: "S" speech and "." quiet given to it, ">" the recogniser takes
// the oldest waiting piece, "|" the request ends before what waits now.
Played play(const QString &script)
{
    SpeechBacklog backlog(limits);
    QString given;
    QList<SpeechBacklog::Piece> heard;
    Played run;
    for (const QChar step : script) {
        if (step == u'>') {
            if (auto taken = backlog.takeFront())
                heard.append(*taken);
        } else if (step == u'|') {
            backlog.lineEndsHere();
        } else {
            given.append(step);
            run.reports += backlog.append(pieceOfAudio(), step == u'.', 0) ? 1 : 0;
        }
    }
    heard += backlog.takeAll();
    run.kept = QString(given.size(), u'_');
    double lastOffset = -1;
    for (const SpeechBacklog::Piece &each : std::as_const(heard)) {
        EXPECT_GT(each.offset, lastOffset) << "pieces keep their order";
        lastOffset = each.offset;
        const auto index = qsizetype(std::lround(each.offset / piece));
        if (index >= 0 && index < given.size() && each.quiet == (given.at(index) == u'.'))
            run.kept[index] = given.at(index);
    }
    return run;
}

TEST(SpeechBacklog, ShortensQuietAndLetsWholeLinesGo)
{
    const struct {
        const char *name;
        QString script;
        QString kept;
        int reports;
    } cases[] = {
        {"what does not wait long stays", u"SSS....SSS.....SS"_qs, u"SSS....SSS.....SS"_qs, 0},
        {"a longer quiet waits only as long as the quiet that ends a line: its beginning and its end",
            u"SS........SS"_qs, u"SS...___..SS"_qs, 0},
        {"quiet the recogniser took already is not shortened again", u"SS...>>>>>.....SS"_qs, u"SS........SS"_qs, 0},
        {"speech over the limit: the oldest whole line goes, its quiet stays", u"SSSS.....SSSS.....SSSS"_qs,
            u"____.....SSSS.....SSSS"_qs, 1},
        {"the line being heard stays; the next whole line goes and the quiets around it become one",
            u"SS>>SSS.....SSSSS.....SSSSS"_qs, u"SSSSS...__________..SSSSS"_qs, 1},
        {"a line still arriving goes whole, up to the quiet that ends it", u"SS>>SSS.....SSSSSSSSS...SS.....SS"_qs,
            u"SSSSS...___________________..SS"_qs, 1},
        {"with no line starting in what waits, the line being heard loses its newest speech up to its quiet",
            u"SS>>SSSSSSSSSSS..SS.......>>>>>SS"_qs, u"SSSSSSSSSSSS_..__.____..SS"_qs, 1},
        {"a line that alone overruns the limit keeps its beginning", u"SSSSSSSSSSSSS......"_qs,
            u"SSSSSSSSSS___..._.."_qs, 1},
        {"audio after the end of a request starts a line of its own, which can go whole", u"SS>>SSS|.....SSSSSSSS"_qs,
            u"SS___.....SSSSSSSS"_qs, 1},
        {"without that end it continues the line being heard, and the next line goes", u"SS>>SSS.....SSSSSSSS"_qs,
            u"SSSSS.....________"_qs, 1},
        {"short lines with the quiets that end them all wait while their speech is within the limit",
            u"SS......SS......SS......SS......SS......"_qs, u"SS..._..SS..._..SS..._..SS..._..SS..._.."_qs, 0},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        const Played run = play(row.script);
        EXPECT_EQ(run.kept, row.kept);
        EXPECT_EQ(run.reports, row.reports);
    }
}

TEST(SpeechBacklog, ThirteenOneSecondLinesAfterQuietsOfThreeSecondsAllWait)
{
    // As the recogniser hears them, in buffers of 20 ms, while it hears nothing.
    SpeechBacklog backlog({});
    const AudioBuffer buffer = AudioBuffer::fromFloats(16000, QList<float>(320, 0.0f));
    int reports = 0;
    for (int line = 0; line < 13; ++line) {
        for (int i = 0; i < 50; ++i)
            reports += backlog.append(buffer, false, 0) ? 1 : 0;
        for (int i = 0; i < 150; ++i)
            reports += backlog.append(buffer, true, 0) ? 1 : 0;
    }
    EXPECT_EQ(reports, 0);
    EXPECT_NEAR(backlog.speechSeconds(), 13, 1e-6);
    // Each quiet waits only as long as the quiet that ends a line.
    EXPECT_NEAR(backlog.seconds(), 13 * (1 + 2.3), 13 * 0.02 + 1e-6);
}

TEST(SpeechBacklog, WhatWaitsStaysWithinTheLimitsWhateverArrives)
{
    // Sounds and quiets of every length, with the recogniser taking pieces now and then; all
    // that waits is bounded too, well below what the speech and its quiets would fill.
    constexpr SpeechBacklog::Limits bounded {10 * piece, 5 * piece, 2 * piece, 25 * piece};
    SpeechBacklog backlog(bounded);
    quint32 seed = 12345;
    const auto next = [&seed](quint32 below) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % below;
    };
    double lastOffset = -1;
    int appended = 0;
    for (int round = 0; round < 2000; ++round) {
        const bool quiet = next(2) == 0;
        const quint32 length = 1 + next(quiet ? 12 : 8);
        for (quint32 i = 0; i < length; ++i, ++appended)
            (void)backlog.append(pieceOfAudio(), quiet, 0);
        EXPECT_LE(backlog.speechSeconds(), bounded.speechSeconds);
        EXPECT_LE(backlog.seconds(), bounded.audioSeconds);
        for (quint32 taken = next(4); taken > 0; --taken) {
            if (auto front = backlog.takeFront()) {
                EXPECT_GT(front->offset, lastOffset);
                lastOffset = front->offset;
            }
        }
    }
    for (const SpeechBacklog::Piece &rest : backlog.takeAll()) {
        EXPECT_GT(rest.offset, lastOffset);
        lastOffset = rest.offset;
    }
    EXPECT_LT(lastOffset, appended * piece);
    EXPECT_TRUE(backlog.isEmpty());
    EXPECT_EQ(backlog.seconds(), 0);
}

} // namespace
} // namespace brivane
