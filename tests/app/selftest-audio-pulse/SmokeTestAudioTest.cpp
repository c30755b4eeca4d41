// The self-test's system-audio check on the test PulseAudio server: two captures of the
// default output's monitor while something plays, and a failed run when no server answers.
#include "support/SelfTestRun.h"
#include "support/TestServices.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace brivane;

namespace smoke_test_audio_test {

class SmokeTestAudio : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // missingPrograms() is empty when every needed program is present. A message containing
        // "not installed" goes to BRIVANE_REQUIRE_SERVICE; any other message fails the test
        // outright.
        if (const QString missing = test::SelfTestRun::missingPrograms(); !missing.isEmpty()) {
            if (missing.contains(u"not installed"_qs))
                BRIVANE_REQUIRE_SERVICE(missing);
            FAIL() << missing.toStdString();
        }
        BRIVANE_REQUIRE_SERVICE(test::pulseAudioUnavailable());
    }

    // Each test gets its own temporary folder. The self-test writes into "out" under it, and the
    // second test also builds an unused socket path here.
    QTemporaryDir folder;
};

TEST_F(SmokeTestAudio, CountsSystemAudioInBothCapturesAndAddsFourEntries)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The player and the self-test both get this environment, so the sound is played to the same
    // PulseAudio server that the self-test captures from.
    environment.insert(u"PULSE_SERVER"_qs, qEnvironmentVariable("BRIVANE_TEST_PULSE_SERVER"));

    // Speech plays into the test sink for as long as the run lasts.
    QProcess player;
    player.setProcessEnvironment(environment);
    // The loop keeps sound on sink "spk" through both captures. It plays the LibriVox WAVs. If
    // that fails, it plays goforward.raw as 16 kHz mono s16le. If both fail, it sleeps 0.2 s so
    // the loop does not spin.
    player.start(u"bash"_qs,
        {u"-c"_qs,
            u"while true; do paplay -d spk /usr/share/pocketsphinx/test/data/librivox/*.wav "
            u"|| paplay -d spk --raw --rate=16000 --channels=1 --format=s16le "
            u"/usr/share/pocketsphinx/test/data/goforward.raw "
            u"|| sleep 0.2; done"_qs});
    // This only confirms that bash started. It does not confirm that paplay found its files.
    ASSERT_TRUE(player.waitForStarted());

    const QDir out(folder.filePath(u"out"_qs));
    const test::SelfTestRun run = test::SelfTestRun::run(out.path(), {u"--check-system-audio"_qs}, environment);
    // The player is stopped only after the self-test returns, so audio is present for the whole
    // run.
    player.kill();
    player.waitForFinished();
    ASSERT_TRUE(run.finished) << run.log.toStdString();

    QFile reportFile(out.filePath(u"smoke-report.json"_qs));
    ASSERT_TRUE(reportFile.open(QIODevice::ReadOnly)) << run.log.toStdString();
    const QByteArray bytes = reportFile.readAll();
    const QJsonObject report = QJsonDocument::fromJson(bytes).object();
    // The report must have 27 keys. The plain run's report has 23, so this test expects four more
    // entries.
    EXPECT_EQ(report.size(), 27) << bytes.toStdString();
    // Both packet counts must be positive: the first capture and the restarted capture each
    // received audio.
    EXPECT_GT(report.value(u"audioOnlyPackets"_qs).toInteger(), 0) << bytes.toStdString();
    EXPECT_GT(report.value(u"audioRestartPackets"_qs).toInteger(), 0) << bytes.toStdString();
    EXPECT_TRUE(report.value(u"audioOnlyCapturePassed"_qs).toBool());
    EXPECT_TRUE(report.value(u"audioRestartPassed"_qs).toBool());
    EXPECT_TRUE(report.value(u"passed"_qs).toBool()) << bytes.toStdString() << "\n" << run.log.toStdString();
}

TEST_F(SmokeTestAudio, ACaptureThatCannotStartFailsTheRunWithoutAReport)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The "unix:" address points at a path in the temporary folder where no server listens. The
    // capture therefore cannot connect.
    environment.insert(u"PULSE_SERVER"_qs, u"unix:"_qs + folder.filePath(u"no-server"_qs));

    const QDir out(folder.filePath(u"out"_qs));
    const test::SelfTestRun run = test::SelfTestRun::run(out.path(), {u"--check-system-audio"_qs}, environment);
    ASSERT_TRUE(run.finished) << run.log.toStdString();

    // A failed probe must leave no report. It must leave smoke-error.txt instead.
    EXPECT_FALSE(out.exists(u"smoke-report.json"_qs));
    QFile error(out.filePath(u"smoke-error.txt"_qs));
    ASSERT_TRUE(error.open(QIODevice::ReadOnly)) << run.log.toStdString();
    const QString text = QString::fromUtf8(error.readAll());
    EXPECT_TRUE(text.startsWith(u"Smoke test failed: "_qs)) << text.toStdString();
    // The error text ends without a trailing newline.
    EXPECT_FALSE(text.endsWith(u'\n'));
    // The screens rendered before the probe stay.
    EXPECT_TRUE(out.exists(u"interview-with-debug.png"_qs));
}

} // namespace smoke_test_audio_test
