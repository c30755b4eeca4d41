// The real `brivane --smoke-test DIR`, run through scripts/with-display on a private X server
// with a window manager, as a person without a display would run it. The report must say
// "passed": true and every screen must be a PNG of its window's size.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The build folder holds the program and names the source folder in its cache.
QString buildFolder()
{
    return QDir(QCoreApplication::applicationDirPath() + u"/.."_qs).absolutePath();
}

QString sourceFolder()
{
    QFile cache(buildFolder() + u"/CMakeCache.txt"_qs);
    if (!cache.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression home(u"^CMAKE_HOME_DIRECTORY:INTERNAL=(.*)$"_qs, QRegularExpression::MultilineOption);
    return home.match(QString::fromUtf8(cache.readAll())).captured(1).trimmed();
}

struct Screen {
    QString file;
    QSize size; // the window's size in pixels on the private server (scale 1)
};

TEST(SmokeTestRun, PassesAndRendersEveryScreenAtItsWindowsSize)
{
    for (const char *program : {"Xvfb", "openbox"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
            GTEST_SKIP() << program << " is not installed (scripts/install-deps installs it)";
    }
    const QString brivane = buildFolder() + u"/src/brivane"_qs;
    ASSERT_TRUE(QFileInfo(brivane).isExecutable()) << "build the brivane target first: " << brivane.toStdString();
    const QString script = sourceFolder() + u"/scripts/with-display"_qs;
    ASSERT_TRUE(QFileInfo(script).isExecutable()) << script.toStdString();

    QTemporaryDir folder;
    const QString output = folder.filePath(u"nested/out"_qs);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(u"DISPLAY"_qs);
    environment.remove(u"WAYLAND_DISPLAY"_qs);
    environment.insert(u"QT_QPA_PLATFORM"_qs, u"xcb"_qs);
    QProcess run;
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(script, {brivane, u"--smoke-test"_qs, output});
    ASSERT_TRUE(run.waitForStarted());
    const bool finished = run.waitForFinished(180'000);
    const QByteArray log = run.readAll();
    if (!finished) {
        run.kill();
        run.waitForFinished();
    }
    ASSERT_TRUE(finished) << "the self-test did not end:\n" << log.toStdString();
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << log.toStdString();

    const QDir out(output);
    ASSERT_FALSE(out.exists(u"smoke-error.txt"_qs)) << [&] {
        QFile error(out.filePath(u"smoke-error.txt"_qs));
        return error.open(QIODevice::ReadOnly) ? error.readAll().toStdString() : std::string();
    }() << "\n" << log.toStdString();
    QFile reportFile(out.filePath(u"smoke-report.json"_qs));
    ASSERT_TRUE(reportFile.open(QIODevice::ReadOnly)) << log.toStdString();
    const QByteArray reportBytes = reportFile.readAll();
    const QJsonObject report = QJsonDocument::fromJson(reportBytes).object();
    EXPECT_EQ(report.size(), 23) << reportBytes.toStdString();
    EXPECT_TRUE(report.value(u"passed"_qs).isBool());
    EXPECT_TRUE(report.value(u"passed"_qs).toBool()) << reportBytes.toStdString() << "\n" << log.toStdString();
    EXPECT_FALSE(report.value(u"screenCaptureUsed"_qs).toBool(true));
    EXPECT_FALSE(report.value(u"modelRequestsMade"_qs).toBool(true));

    const QSize workspace(1040, 780);
    const QSize panel(940, 610);
    const QList<Screen> screens = {
        {u"workspace.png"_qs, workspace},
        {u"prepare-screen-off.png"_qs, workspace},
        {u"prepare-screen-on.png"_qs, workspace},
        {u"account.png"_qs, workspace},
        {u"interview.png"_qs, panel},
        {u"section-only-answer.png"_qs, panel},
        {u"spoken-answer-with-summary.png"_qs, panel},
        {u"expanded-code-answer.png"_qs, panel},
        // Docked on the right of the centred panel: its own width, the panel's height.
        {u"debug.png"_qs, QSize(440, 610)},
        {u"interview-with-debug.png"_qs, panel},
        {u"history.png"_qs, workspace},
        {u"local-report.png"_qs, workspace},
    };
    for (const Screen &screen : screens) {
        QImageReader reader(out.filePath(screen.file));
        EXPECT_EQ(reader.format(), QByteArray("png")) << screen.file.toStdString();
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << screen.file.toStdString() << ": " << reader.errorString().toStdString();
        EXPECT_EQ(image.size(), screen.size) << screen.file.toStdString();
    }
}

} // namespace
