// The self-test's pieces that need no window manager: the answer checks, the verdict, the
// rendering and a run whose folder cannot be made. The whole run is checked by the
// selftest-x11 test on a real X server.
#include "app/debug/SmokeTest.h"
#include "app/debug/DebugPanelController.h"
#include "app/session/SessionModel.h"
#include "app/shell/AppArguments.h"
#include "support/AsyncTest.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonObject>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace brivane;

namespace smoke_test_test {

TEST(SmokeTest, TheThreeSyntheticAnswersShowTheirWholeSections)
{
    EXPECT_TRUE(SmokeTest::answerVisible(SmokeTest::sectionOnlyAnswer(), 12, 0, {u"your actual contribution"_qs}));
    EXPECT_TRUE(SmokeTest::answerVisible(SmokeTest::spokenAnswer(), 12, 0, {u"To me, a good team"_qs}));
    EXPECT_TRUE(SmokeTest::answerVisible(
        SmokeTest::codeAnswer(), 12, 0.5, {u"def update_center"_qs, u"Check an empty cluster"_qs}));
    EXPECT_FALSE(SmokeTest::answerVisible(SmokeTest::spokenAnswer(), 12, 0, {u"def update_center"_qs}));
}

TEST(SmokeTest, TheVerdictNeedsEveryCheckAndTheSessionsState)
{
    QJsonObject report;
    for (const QString &key : {u"codeAnswerVisible"_qs, u"spokenAnswerVisible"_qs, u"sectionAnswerVisible"_qs,
             u"personalScreenDefault"_qs, u"screenEnabled"_qs, u"screenDisabled"_qs, u"normalByDefault"_qs,
             u"pinEnabled"_qs, u"pinDisabled"_qs, u"separateDebug"_qs, u"interviewSizePreserved"_qs, u"debugClosed"_qs,
             u"debugHiddenWhenMinimized"_qs, u"debugRestored"_qs}) {
        report.insert(key, true);
    }
    EXPECT_TRUE(SmokeTest::verdict(report, true, 1, 2, 2, false, 0));

    struct Case {
        const char *name;
        bool debugEnabled;
        qsizetype trace, transcripts, prompts;
        bool opaque;
        int level;
    };
    for (const Case &c : {Case {"debug off", false, 1, 2, 2, false, 0}, Case {"empty trace", true, 0, 2, 2, false, 0},
             Case {"one transcript", true, 1, 1, 2, false, 0}, Case {"one prompt", true, 1, 2, 1, false, 0},
             Case {"opaque panel", true, 1, 2, 2, true, 0}, Case {"floating panel", true, 1, 2, 2, false, 3}}) {
        EXPECT_FALSE(SmokeTest::verdict(report, c.debugEnabled, c.trace, c.transcripts, c.prompts, c.opaque, c.level))
            << c.name;
    }
    report.insert(u"debugHiddenWhenMinimized"_qs, false);
    EXPECT_FALSE(SmokeTest::verdict(report, true, 1, 2, 2, false, 0));
}

TEST(SmokeTest, RendersAWindowAtItsSizeReplacingAnExistingFile)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"window.png"_qs);
    QFile stale(path);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("not a picture");
    stale.close();

    QLabel window(u"Hello"_qs);
    window.resize(320, 200);
    ASSERT_TRUE(SmokeTest::render(&window, path).has_value());
    const QImage image(path);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(320, 200) * window.devicePixelRatio());

    const auto failed = SmokeTest::render(nullptr, path);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().description(), u"Cannot render the application view."_qs);
}

TEST(SmokeTest, AFolderThatCannotBeMadeEndsTheRunWithoutAnyFile)
{
    QTemporaryDir folder;
    const QString blocker = folder.filePath(u"file"_qs);
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    SessionModel model(false);
    QWidget workspace;
    QWidget panel;
    int terminations = 0;
    SmokeTest::Targets targets {&model, &workspace, &panel, nullptr, [&terminations] { ++terminations; }};
    QCoro::Task<void> running = SmokeTest::run(targets, blocker + u"/out"_qs, false);
    ASSERT_TRUE(test::waitUntil([&terminations] { return terminations > 0; }));
    test::processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(terminations, 1);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList {u"file"_qs});
}

TEST(AppArguments, CheckSystemAudioCountsAnywhere)
{
    EXPECT_FALSE(AppArguments::parse({u"brivane"_qs, u"--smoke-test"_qs, u"out"_qs}).checkSystemAudio);
    const AppArguments parsed
        = AppArguments::parse({u"brivane"_qs, u"--check-system-audio"_qs, u"--smoke-test"_qs, u"out"_qs});
    EXPECT_TRUE(parsed.checkSystemAudio);
    EXPECT_EQ(parsed.smokeTestDirectory, u"out"_qs);
}

} // namespace smoke_test_test
