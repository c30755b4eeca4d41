// The application delegate offscreen with the demo session and fake global shortcuts.
#include "app/shell/AppDelegate.h"
#include "app/session/SessionModel.h"
#include "platform/hotkeys/FakeGlobalHotKeys.h"

#include <QTest>

#include <QWidget>
#include <csignal>

#include <gtest/gtest.h>

using namespace brivane;

namespace {

using Modifier = GlobalHotKeys::Modifier;

TEST(AppArguments, OnlyExactArgumentsCountAndTheDirectoryFollowsTheFirstSmokeTest)
{
    struct Case {
        QStringList arguments;
        bool demo;
        bool smokeTest;
        std::optional<QString> directory;
    };
    const QList<Case> cases = {
        {{u"brivane"_qs}, false, false, std::nullopt},
        {{u"brivane"_qs, u"--demo"_qs}, true, false, std::nullopt},
        {{u"brivane"_qs, u"--smoke-test"_qs}, false, true, std::nullopt},
        {{u"brivane"_qs, u"--demo"_qs, u"--smoke-test"_qs, u"/tmp/out"_qs}, true, true, u"/tmp/out"_qs},
        {{u"brivane"_qs, u"--smoke-test"_qs, u"a"_qs, u"--smoke-test"_qs, u"b"_qs}, false, true, u"a"_qs},
        {{u"brivane"_qs, u"--DEMO"_qs, u"--demo=1"_qs, u"--smoke-test=x"_qs, u"--verbose"_qs}, false, false,
            std::nullopt},
    };
    for (const Case &c : cases) {
        const AppArguments parsed = AppArguments::parse(c.arguments);
        EXPECT_EQ(parsed.demo, c.demo) << c.arguments.join(u' ').toStdString();
        EXPECT_EQ(parsed.smokeTest, c.smokeTest) << c.arguments.join(u' ').toStdString();
        EXPECT_EQ(parsed.smokeTestDirectory, c.directory) << c.arguments.join(u' ').toStdString();
    }
}

class AppDelegateTest : public ::testing::Test
{
protected:
    std::unique_ptr<AppDelegate> makeDelegate(
        QStringList arguments, std::function<void(FakeGlobalHotKeys &)> prepare = {})
    {
        auto keys = std::make_unique<FakeGlobalHotKeys>();
        hotKeys = keys.get();
        if (prepare) {
            prepare(*keys);
        }
        arguments.prepend(u"brivane"_qs);
        auto model = std::make_unique<SessionModel>(false);
        return std::make_unique<AppDelegate>(arguments, std::move(keys), std::move(model), [this] { ++terminations; });
    }

    FakeGlobalHotKeys *hotKeys = nullptr;
    int terminations = 0;
};

TEST_F(AppDelegateTest, LaunchShowsTheWorkspaceAndRegistersTheThreeShortcuts)
{
    auto delegate = makeDelegate({});
    delegate->launch();

    ASSERT_NE(delegate->workspace(), nullptr);
    EXPECT_TRUE(delegate->workspace()->isVisible());
    EXPECT_EQ(delegate->workspace()->windowTitle(), u"brivane · Technical Preview"_qs);
    EXPECT_EQ(delegate->workspace()->minimumSize(), QSize(950, 700));
    EXPECT_FALSE(delegate->model().active());

    EXPECT_EQ(hotKeys->attempts(), (QList<int> {1, 2, 3}));
    EXPECT_EQ(hotKeys->chord(1).modifiers, GlobalHotKeys::Modifiers(Modifier::Alt));
    EXPECT_EQ(hotKeys->chord(2).modifiers, Modifier::Alt | Modifier::Shift);
    EXPECT_EQ(hotKeys->chord(3).modifiers, Modifier::Alt | Modifier::Super);
    for (const int id : {1, 2, 3}) {
        EXPECT_EQ(hotKeys->chord(id).key, int(Qt::Key_Space));
    }
}

TEST_F(AppDelegateTest, RefusedShortcutIsLoggedWithItsStatusAndTheOthersStillRegister)
{
    auto delegate = makeDelegate({}, [](FakeGlobalHotKeys &keys) { keys.refuse(1, 10); });
    delegate->launch();

    EXPECT_FALSE(hotKeys->isRegistered(1));
    EXPECT_TRUE(hotKeys->isRegistered(2));
    EXPECT_TRUE(hotKeys->isRegistered(3));
    const QStringList &lines = delegate->model().diagnostics();
    const auto logged = std::count_if(lines.cbegin(), lines.cend(), [](const QString &line) {
        return line.endsWith(u"Shortcut 1 unavailable (10); menu fallback remains available"_qs);
    });
    EXPECT_EQ(logged, 1);
}

TEST_F(AppDelegateTest, DemoArgumentOpensTheDemoSession)
{
    auto delegate = makeDelegate({u"--demo"_qs});
    delegate->launch();
    EXPECT_TRUE(delegate->model().active());
    EXPECT_TRUE(delegate->model().demo());
    delegate->requestQuit();
    QTRY_COMPARE_WITH_TIMEOUT(terminations, 1, 5000);
}

TEST_F(AppDelegateTest, SessionSwitchesBetweenWorkspaceAndPanelAndTwoEndRequestsEndOnce)
{
    auto delegate = makeDelegate({});
    delegate->launch();
    SessionModel &model = delegate->model();
    model.setAlwaysOnTop(true); // left on by an earlier session
    QWidget *panel = delegate->panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(panel->windowTitle(), u"brivane · Interview"_qs);
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(panel->testAttribute(Qt::WA_ShowWithoutActivating));

    model.startDemo();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(delegate->workspace()->isVisible());
    EXPECT_FALSE(model.alwaysOnTop());
    EXPECT_FALSE(panel->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    model.setAlwaysOnTop(true);
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(panel->isVisible());
    model.setAlwaysOnTop(false);
    EXPECT_FALSE(panel->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    int leaves = 0;
    const auto leave = model.onLeaveInterview;
    model.onLeaveInterview = [&] {
        ++leaves;
        leave();
    };
    delegate->end();
    delegate->end(); // the panel's close control right after the tray's "End interview"
    EXPECT_TRUE(delegate->endingInterview());
    QTRY_VERIFY_WITH_TIMEOUT(!delegate->endingInterview(), 5000);
    EXPECT_EQ(leaves, 1);
    EXPECT_FALSE(model.active());
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(delegate->workspace()->isVisible());
}

TEST_F(AppDelegateTest, QuitWithoutSessionIsImmediateAndGivesTheShortcutsBack)
{
    auto delegate = makeDelegate({});
    delegate->launch();
    delegate->requestQuit();
    EXPECT_EQ(terminations, 1);
    EXPECT_FALSE(delegate->quitPending());
    EXPECT_FALSE(hotKeys->isRegistered(1));
    delegate->requestQuit();
    EXPECT_EQ(terminations, 1);
}

TEST_F(AppDelegateTest, QuitDuringASessionEndsItFirstAndRepeatedRequestsQuitOnce)
{
    auto delegate = makeDelegate({u"--demo"_qs});
    delegate->launch();
    ASSERT_TRUE(delegate->model().active());
    bool activeAtTermination = true;
    int leaves = 0;
    const auto leave = delegate->model().onLeaveInterview;
    delegate->model().onLeaveInterview = [&] {
        ++leaves;
        leave();
    };
    QObject::connect(&delegate->model(), &SessionModel::activeChanged, delegate.get(),
        [&] { activeAtTermination = delegate->model().active(); });

    delegate->requestQuit();
    delegate->requestQuit(); // Ctrl+Q again, or SIGTERM, while the end runs
    QTRY_COMPARE_WITH_TIMEOUT(terminations, 1, 5000);
    EXPECT_FALSE(activeAtTermination);
    EXPECT_FALSE(delegate->model().active());
    EXPECT_EQ(leaves, 1);
    QTest::qWait(50);
    EXPECT_EQ(terminations, 1);
}

TEST_F(AppDelegateTest, TerminationSignalGoesThroughTheQuitRoutine)
{
    auto delegate = makeDelegate({u"--demo"_qs});
    delegate->launch();
    delegate->installSignalHandlers();
    ::raise(SIGTERM);
    QTRY_COMPARE_WITH_TIMEOUT(terminations, 1, 5000);
    EXPECT_FALSE(delegate->model().active());
}

} // namespace
