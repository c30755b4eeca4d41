// The real `brivane --smoke-test DIR`, run through scripts/with-display on a private X server
// with a window manager, as a person without a display would run it. The report must say
// "passed": true, every screen must be a PNG of its window's size, and the layout check must
// find no text cut and no page squeezed on any screen, as rendered and at its window's
// smallest size.
#include "support/SelfTestRun.h"
#include "support/TestServices.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace brivane;

namespace smoke_test_run_test {

struct Screen {
    QString file;
    QSize size; // the window's size in pixels on the private server (scale 1)
};

TEST(SmokeTestRun, PassesAndRendersEveryScreenAtItsWindowsSize)
{
    if (const QString missing = test::SelfTestRun::missingPrograms(); !missing.isEmpty()) {
        if (missing.contains(u"not installed"_qs))
            BRIVANE_REQUIRE_SERVICE(missing);
        FAIL() << missing.toStdString();
    }
    QTemporaryDir folder;
    const QDir out(folder.filePath(u"nested/out"_qs));
    const test::SelfTestRun run = test::SelfTestRun::run(out.path());
    ASSERT_TRUE(run.started);
    ASSERT_TRUE(run.finished) << "the self-test did not end:\n" << run.log.toStdString();

    ASSERT_FALSE(out.exists(u"smoke-error.txt"_qs)) << [&] {
        QFile error(out.filePath(u"smoke-error.txt"_qs));
        return error.open(QIODevice::ReadOnly) ? error.readAll().toStdString() : std::string();
    }() << "\n" << run.log.toStdString();
    QFile reportFile(out.filePath(u"smoke-report.json"_qs));
    ASSERT_TRUE(reportFile.open(QIODevice::ReadOnly)) << run.log.toStdString();
    const QByteArray reportBytes = reportFile.readAll();
    const QJsonObject report = QJsonDocument::fromJson(reportBytes).object();
    EXPECT_EQ(report.size(), 23) << reportBytes.toStdString();
    EXPECT_TRUE(report.value(u"passed"_qs).isBool());
    EXPECT_TRUE(report.value(u"passed"_qs).toBool()) << reportBytes.toStdString() << "\n" << run.log.toStdString();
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
        // Docked beside the panel: its own width, the panel's height.
        {u"debug.png"_qs, QSize(440, 610)},
        {u"interview-with-debug.png"_qs, panel},
        {u"history.png"_qs, workspace},
        {u"local-report.png"_qs, workspace},
    };
    QFile layoutFile(out.filePath(u"smoke-layout.json"_qs));
    ASSERT_TRUE(layoutFile.open(QIODevice::ReadOnly));
    const QByteArray layoutBytes = layoutFile.readAll();
    const QJsonObject layout = QJsonDocument::fromJson(layoutBytes).object();
    EXPECT_EQ(layout.size(), screens.size()) << layoutBytes.toStdString();
    for (const Screen &screen : screens) {
        const QJsonValue problems = layout.value(screen.file);
        EXPECT_TRUE(problems.isArray()) << screen.file.toStdString();
        EXPECT_TRUE(problems.toArray().isEmpty())
            << screen.file.toStdString() << ": " << QJsonDocument(problems.toArray()).toJson().toStdString();
        QImageReader reader(out.filePath(screen.file));
        EXPECT_EQ(reader.format(), QByteArray("png")) << screen.file.toStdString();
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << screen.file.toStdString() << ": " << reader.errorString().toStdString();
        EXPECT_EQ(image.size(), screen.size) << screen.file.toStdString();
    }
}

} // namespace smoke_test_run_test
