// The application delegate offscreen with the demo session and fake global shortcuts.
#include "app/shell/AppDelegate.h"
#include "app/insights/InsightControls.h"
#include "app/panel/FloatingPanel.h"
#include "app/panel/InputsPopover.h"
#include "app/panel/InterviewPanelView.h"
#include "app/panel/InterviewToolbarLabel.h"
#include "app/panel/InterviewWindowControls.h"
#include "app/panel/NativeStreamView.h"
#include "app/panel/PanelSettingsPopover.h"
#include "app/panel/StreamColumn.h"
#include "app/session/SessionModel.h"
#include "platform/hotkeys/FakeGlobalHotKeys.h"
#include "platform/screen/FakeScreenSource.h"
#include "platform/tray/FakeStatusItem.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <csignal>

#include <gtest/gtest.h>

using namespace brivane;

namespace app_delegate_test {

using Modifier = GlobalHotKeys::Modifier;

// Each case gives an argument list and the expected demo flag, smoke-test flag and directory. Only
// the exact lowercase words count: "--DEMO", "--demo=1" and "--smoke-test=x" set nothing. The
// directory is the word right after the first "--smoke-test", so "--smoke-test a --smoke-test b"
// yields "a", and a trailing "--smoke-test" with nothing after it yields no directory.
TEST(AppArguments, OnlyExactArgumentsCountAndTheDirectoryFollowsTheFirstSmokeTest)
{
    // The arguments in full, program name included, and what AppArguments::parse must make of
    // them.
    struct Case {
        QStringList arguments;
        bool demo;
        bool smokeTest;
        // Empty when no word follows the first "--smoke-test"; a set value here also requires
        // smokeTest to be true in the same case.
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
    // Every expectation streams the joined argument list, so a failure names the case it came
    // from.
    for (const Case &c : cases) {
        const AppArguments parsed = AppArguments::parse(c.arguments);
        EXPECT_EQ(parsed.demo, c.demo) << c.arguments.join(u' ').toStdString();
        EXPECT_EQ(parsed.smokeTest, c.smokeTest) << c.arguments.join(u' ').toStdString();
        EXPECT_EQ(parsed.smokeTestDirectory, c.directory) << c.arguments.join(u' ').toStdString();
    }
}

// Builds each AppDelegate from fakes and keeps plain pointers to the fake shortcuts and tray item,
// so tests can steer them after their unique_ptrs have been moved into the delegate.
class AppDelegateTest : public ::testing::Test
{
protected:
    // `prepare` runs on the fake shortcuts before they are handed over, so refusals it sets are
    // already in place when launch() registers. The program name is prepended, so callers pass
    // only the flags. Without a model, SessionModel(false) is used. The termination callback only
    // counts, so a quit never ends the test process.
    std::unique_ptr<AppDelegate> makeDelegate(QStringList arguments,
        std::function<void(FakeGlobalHotKeys &)> prepare = {}, std::unique_ptr<SessionModel> model = {})
    {
        auto keys = std::make_unique<FakeGlobalHotKeys>();
        // Taken before the unique_ptr is moved into the delegate, while it still points at the
        // fake.
        hotKeys = keys.get();
        if (prepare) {
            prepare(*keys);
        }
        auto item = std::make_unique<FakeStatusItem>();
        statusItem = item.get();
        arguments.prepend(u"brivane"_qs);
        if (!model)
            model = std::make_unique<SessionModel>(false);
        return std::make_unique<AppDelegate>(
            arguments, std::move(keys), std::move(item), std::move(model), [this] { ++terminations; });
    }

    // Point at the fakes of the delegate made most recently; each makeDelegate call replaces them.
    FakeGlobalHotKeys *hotKeys = nullptr;
    FakeStatusItem *statusItem = nullptr;
    // Counts calls of the termination callback; tests compare it with 0 or 1 to see whether the
    // quit routine ran and how often.
    int terminations = 0;
};

// The action titled `title` in `menu`, or null.
QAction *actionIn(const QMenu *menu, const QString &title)
{
    // A linear search by exact text that returns the first match. Callers dereference the result
    // directly, so every title they ask for must exist in that menu.
    const QList<QAction *> actions = menu->actions();
    const auto found = std::find_if(
        actions.cbegin(), actions.cend(), [&](const QAction *action) { return action->text() == title; });
    return found == actions.cend() ? nullptr : *found;
}

// Renders a menu as its action texts, with each separator as "—", so a whole menu layout can be
// compared as one list.
QStringList titles(const QMenu *menu)
{
    QStringList result;
    for (const QAction *action : menu->actions())
        result.append(action->isSeparator() ? u"—"_qs : action->text());
    return result;
}

TEST_F(AppDelegateTest, LaunchShowsTheWorkspaceAndRegistersTheThreeShortcuts)
{
    auto delegate = makeDelegate({});
    delegate->launch();

    ASSERT_NE(delegate->workspace(), nullptr);
    EXPECT_TRUE(delegate->workspace()->isVisible());
    EXPECT_EQ(delegate->workspace()->windowTitle(), u"brivane · Technical Preview"_qs);
    EXPECT_EQ(delegate->workspace()->minimumSize(), QSize(950, 700));
    EXPECT_FALSE(delegate->model().active());

    // Attempts are recorded in registration order; the ids map to Alt, Alt+Shift and Alt+Super,
    // each with Space as the key.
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
    // Shortcut 1 is refused with status 10; the refusal must not stop ids 2 and 3 from
    // registering.
    auto delegate = makeDelegate({}, [](FakeGlobalHotKeys &keys) { keys.refuse(1, 10); });
    delegate->launch();

    EXPECT_FALSE(hotKeys->isRegistered(1));
    EXPECT_TRUE(hotKeys->isRegistered(2));
    EXPECT_TRUE(hotKeys->isRegistered(3));
    const QStringList &lines = delegate->model().diagnostics();
    // endsWith, so any prefix that the diagnostics put before a line does not matter; the count of
    // exactly one shows the refusal is logged once, not once per attempt.
    const auto logged = std::count_if(lines.cbegin(), lines.cend(), [](const QString &line) {
        return line.endsWith(u"Shortcut 1 unavailable (10); menu fallback remains available"_qs);
    });
    EXPECT_EQ(logged, 1);
}

TEST_F(AppDelegateTest, PanelStopsAdvertisingTheShortcutsTheDesktopKeeps)
{
    // A refused id moves its row's keys onto a second line ending in "unavailable"; an available
    // one follows the label after two spaces.
    struct Case {
        QList<int> refused;
        QString answerNow;
        QString screenshot;
        QString deeperLook;
        QString hintKeys;
    };
    // The hint in the prompts column follows only Answer now (id 1): with ids 2 and 3 refused it
    // still reads "(Alt+Space)".
    const Case cases[] = {
        {{}, u"Answer now  Alt+Space"_qs, u"Screenshot once  Alt+Shift+Space"_qs, u"Deeper look  Alt+Super+Space"_qs,
            u"(Alt+Space)"_qs},
        {{1}, u"Answer now\nAlt+Space unavailable"_qs, u"Screenshot once  Alt+Shift+Space"_qs,
            u"Deeper look  Alt+Super+Space"_qs, u"(Alt+Space unavailable)"_qs},
        {{2, 3}, u"Answer now  Alt+Space"_qs, u"Screenshot once\nAlt+Shift+Space unavailable"_qs,
            u"Deeper look\nAlt+Super+Space unavailable"_qs, u"(Alt+Space)"_qs},
    };
    for (const Case &c : cases) {
        // A fresh delegate per case, so the refusals of one case do not carry into the next.
        auto delegate = makeDelegate({}, [&](FakeGlobalHotKeys &keys) {
            for (const int id : c.refused)
                keys.refuse(id, 10);
        });
        delegate->launch();
        auto *view = qobject_cast<InterviewPanelView *>(delegate->panel()->content());
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->settingsPopover()->answerNowButton()->text(), c.answerNow);
        EXPECT_EQ(view->settingsPopover()->screenshotButton()->text(), c.screenshot);
        EXPECT_EQ(view->settingsPopover()->deeperLookButton()->text(), c.deeperLook);
        // The screenshot entry in the inputs popover must carry the same text as the one in the
        // settings popover.
        EXPECT_EQ(view->inputsPopover()->screenshotButton()->text(), c.screenshot);
        const QString hint = view->promptsColumn()->stream()->content().plainText();
        EXPECT_TRUE(hint.contains(u"Settings → Answer now "_qs + c.hintKeys + u" to request help"_qs))
            << hint.toStdString();
        // Marked rows take a second line; the menu grows rather than squeezing its rows.
        delegate->panel()->show();
        // The popover lays out its rows only once it is open, which is why the panel is shown
        // first.
        view->settingsButton()->click();
        PanelSettingsPopover *popover = view->settingsPopover();
        ASSERT_TRUE(popover->isVisible());
        const QList<QWidget *> rows
            = {popover->insightControls(), popover->deeperLookButton(), popover->answerNowButton(),
                popover->screenshotButton(), popover->showConversationSwitch(), popover->showInsightsSwitch()};
        // Each row must be at least as tall as it asks to be: its height for its current width
        // when it has one, otherwise its size hint. A two-line row squeezed to one line fails
        // here.
        for (const QWidget *row : rows)
            EXPECT_GE(
                row->height(), row->hasHeightForWidth() ? row->heightForWidth(row->width()) : row->sizeHint().height())
                << row->metaObject()->className();
    }
}

TEST_F(AppDelegateTest, ClosingTheWorkspaceWithoutATrayIconQuits)
{
    // While the tray item is available, closing the workspace leaves the app running, since the
    // tray's Show can bring it back.
    auto delegate = makeDelegate({});
    delegate->launch();
    delegate->workspace()->close();
    EXPECT_EQ(terminations, 0); // the tray icon brings it back
    delegate->show();

    // With no tray item left, the same close runs the quit routine.
    statusItem->setAvailable(false);
    delegate->workspace()->close();
    EXPECT_EQ(terminations, 1);
    // Still three attempts: the Show in between did not register the shortcuts a second time.
    EXPECT_EQ(hotKeys->attempts().size(), 3);
    EXPECT_FALSE(hotKeys->isRegistered(1)); // given back by the quit routine
}

TEST_F(AppDelegateTest, ClosingThePanelNeverHidesARunningSession)
{
    auto delegate = makeDelegate({u"--demo"_qs});
    delegate->launch();
    FloatingPanel *panel = delegate->panel();
    ASSERT_TRUE(delegate->model().active());
    ASSERT_TRUE(panel->isVisible());

    // close() returns false because the close is refused; the panel goes to the taskbar as a
    // minimized window, and neither an end nor a quit starts.
    EXPECT_FALSE(panel->close());
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->isMinimized());
    EXPECT_TRUE(delegate->model().active());
    EXPECT_FALSE(delegate->endingInterview());
    EXPECT_EQ(terminations, 0);
}

TEST_F(AppDelegateTest, DemoArgumentIsRefusedWhileSignedOutWithTheLocalWorkspace)
{
    // The model is built with true here; under it "--demo" starts no session, and the workspace
    // stays the only visible window.
    auto delegate = makeDelegate({u"--demo"_qs}, {}, std::make_unique<SessionModel>(true));
    delegate->launch();
    EXPECT_FALSE(delegate->model().active());
    EXPECT_TRUE(delegate->workspace()->isVisible());
    EXPECT_FALSE(delegate->panel()->isVisible());
}

TEST_F(AppDelegateTest, DemoArgumentOpensTheDemoSession)
{
    auto delegate = makeDelegate({u"--demo"_qs});
    delegate->launch();
    EXPECT_TRUE(delegate->model().active());
    EXPECT_TRUE(delegate->model().demo());
    delegate->requestQuit();
    // With a session running, the quit finishes later, after the session has ended, so the test
    // waits for the termination instead of checking at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return terminations == 1; }, 5000)) << terminations;
}

TEST_F(AppDelegateTest, SessionSwitchesBetweenWorkspaceAndPanelAndTwoEndRequestsEndOnce)
{
    auto delegate = makeDelegate({});
    delegate->launch();
    SessionModel &model = delegate->model();
    // Set before the session starts, to show that startDemo turns it off again.
    model.setAlwaysOnTop(true); // left on by an earlier session
    FloatingPanel *panel = delegate->panel();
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

    // Level and joining all desktops follow the stays-on-top flag in both directions, and the
    // panel stays visible through each change.
    EXPECT_EQ(panel->level(), FloatingPanel::normalLevel);
    EXPECT_FALSE(panel->joinsAllDesktops());

    model.setAlwaysOnTop(true);
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(panel->level(), FloatingPanel::floatingLevel);
    EXPECT_TRUE(panel->joinsAllDesktops());
    EXPECT_TRUE(panel->isVisible());
    model.setAlwaysOnTop(false);
    EXPECT_FALSE(panel->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(panel->level(), FloatingPanel::normalLevel);
    EXPECT_FALSE(panel->joinsAllDesktops());
    EXPECT_TRUE(panel->isVisible());

    int leaves = 0;
    // The original handler is copied before it is replaced, so the wrapper calls that handler and
    // not itself.
    const auto leave = model.onLeaveInterview;
    model.onLeaveInterview = [&] {
        ++leaves;
        leave();
    };
    delegate->end();
    // The second request arrives while the first end is still running and must not start another
    // one.
    delegate->end(); // the panel's close control right after the tray's "End interview"
    EXPECT_TRUE(delegate->endingInterview());
    // The end runs asynchronously; endingInterview() stays true until it completes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !delegate->endingInterview(); }, 5000));
    EXPECT_EQ(leaves, 1);
    EXPECT_FALSE(model.active());
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(delegate->workspace()->isVisible());
}

TEST_F(AppDelegateTest, QuitWithoutSessionIsImmediateAndGivesTheShortcutsBack)
{
    auto delegate = makeDelegate({});
    delegate->launch();
    // Without a session the quit is synchronous, so terminations is already 1 when the call
    // returns.
    delegate->requestQuit();
    EXPECT_EQ(terminations, 1);
    EXPECT_FALSE(delegate->quitPending());
    EXPECT_FALSE(hotKeys->isRegistered(1));
    // A second request after the quit changes nothing.
    delegate->requestQuit();
    EXPECT_EQ(terminations, 1);
}

TEST_F(AppDelegateTest, QuitDuringASessionEndsItFirstAndRepeatedRequestsQuitOnce)
{
    auto delegate = makeDelegate({u"--demo"_qs});
    delegate->launch();
    ASSERT_TRUE(delegate->model().active());
    // The connection records the active state at every change, so after the termination it holds
    // the state set by the last change.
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return terminations == 1; }, 5000)) << terminations;
    EXPECT_FALSE(activeAtTermination);
    EXPECT_FALSE(delegate->model().active());
    EXPECT_EQ(leaves, 1);
    // Gives a late, duplicate termination time to show up.
    QTest::qWait(50);
    EXPECT_EQ(terminations, 1);
}

TEST_F(AppDelegateTest, TerminationSignalGoesThroughTheQuitRoutine)
{
    auto delegate = makeDelegate({u"--demo"_qs});
    delegate->launch();
    // The handler turns SIGTERM into the quit routine, so the session is ended before the
    // termination, just as with requestQuit().
    delegate->installSignalHandlers();
    ::raise(SIGTERM);
    ASSERT_TRUE(QTest::qWaitFor([&] { return terminations == 1; }, 5000)) << terminations;
    EXPECT_FALSE(delegate->model().active());
}

TEST_F(AppDelegateTest, AnswerShortcutActsOnlyWhileASessionRunsUnpaused)
{
    auto delegate = makeDelegate({});
    delegate->launch();
    SessionModel &model = delegate->model();
    // Counts only the cards that the answer shortcut adds.
    const auto manualAnswers = [&model] {
        return std::count_if(model.prompts().cbegin(), model.prompts().cend(),
            [](const PromptEntry &card) { return card.kind == u"Manual request"_qs; });
    };

    // Each press must be delivered by the fake; the short waits then let any deferred action run
    // before counting.
    ASSERT_TRUE(hotKeys->press(1)); // before any session
    QTest::qWait(20);
    EXPECT_EQ(manualAnswers(), 0);

    model.startDemo();
    model.setPaused(true);
    ASSERT_TRUE(hotKeys->press(1));
    QTest::qWait(20);
    EXPECT_EQ(manualAnswers(), 0);

    model.setPaused(false);
    ASSERT_TRUE(hotKeys->press(1));
    // Zero right after the press, because the answer runs only after the key event has been
    // handled.
    EXPECT_EQ(manualAnswers(), 0); // the action runs after the key event has been handled
    ASSERT_TRUE(QTest::qWaitFor([&] { return manualAnswers() == 1; }, 2000)) << manualAnswers();

    delegate->end();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !delegate->endingInterview(); }, 5000));
    // Taken after the end, so the cards already made by the session do not count against the last
    // press.
    const auto afterEnd = manualAnswers();
    ASSERT_TRUE(hotKeys->press(1));
    QTest::qWait(20);
    EXPECT_EQ(manualAnswers(), afterEnd);
}

TEST_F(AppDelegateTest, MenusCarryTheirTitlesKeysAndTheStatusItem)
{
    auto delegate = makeDelegate({});
    delegate->launch();

    QMenuBar *bar = delegate->mainMenu();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(delegate->workspace()->menuBar(), bar);
    const QList<QAction *> menus = bar->actions();
    // Exactly two top-level menus: the application menu first, then Edit.
    ASSERT_EQ(menus.size(), 2);
    const QMenu *application = menus.at(0)->menu();
    const QMenu *edit = menus.at(1)->menu();
    EXPECT_EQ(titles(application), (QStringList {u"Show brivane"_qs, u"—"_qs, u"Quit brivane"_qs}));
    EXPECT_EQ(actionIn(application, u"Show brivane"_qs)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_0));
    EXPECT_EQ(actionIn(application, u"Quit brivane"_qs)->shortcut(), QKeySequence(QKeySequence::Quit));
    EXPECT_EQ(edit->title(), u"Edit"_qs);
    EXPECT_EQ(titles(edit), (QStringList {u"Cut"_qs, u"Copy"_qs, u"Paste"_qs, u"Select All"_qs}));
    const QList<QKeySequence::StandardKey> keys
        = {QKeySequence::Cut, QKeySequence::Copy, QKeySequence::Paste, QKeySequence::SelectAll};
    // The edit actions must carry the standard keys in the same order as their titles.
    for (qsizetype i = 0; i < keys.size(); ++i)
        EXPECT_EQ(edit->actions().at(i)->shortcut(), QKeySequence(keys.at(i))) << i;

    // The keys of the menus also work while the frameless panel is the active window.
    for (QAction *action : {actionIn(application, u"Show brivane"_qs), actionIn(application, u"Quit brivane"_qs)})
        EXPECT_TRUE(delegate->panel()->actions().contains(action)) << action->text().toStdString();

    // Installed exactly once, with the same menu object that statusMenu() returns.
    EXPECT_EQ(statusItem->installs(), 1);
    EXPECT_EQ(statusItem->menu(), delegate->statusMenu());
    EXPECT_EQ(statusItem->toolTip(), u"brivane"_qs);
    EXPECT_FALSE(statusItem->icon().isNull());
    EXPECT_EQ(
        titles(delegate->statusMenu()), (QStringList {u"Show brivane"_qs, u"End interview"_qs, u"—"_qs, u"Quit"_qs}));
}

TEST_F(AppDelegateTest, ShowBringsTheWorkspaceWithoutASessionAndTheRestoredPanelDuringOne)
{
    auto delegate = makeDelegate({});
    delegate->launch();
    QAction *mainShow = actionIn(delegate->mainMenu()->actions().at(0)->menu(), u"Show brivane"_qs);
    QAction *trayShow = actionIn(delegate->statusMenu(), u"Show brivane"_qs);
    FloatingPanel *panel = delegate->panel();

    // Both Show actions must bring the workspace back and leave the panel hidden while no session
    // runs.
    for (QAction *show : {mainShow, trayShow}) {
        delegate->workspace()->close(); // closing the workspace window does not quit
        EXPECT_EQ(terminations, 0);
        show->trigger();
        EXPECT_TRUE(delegate->workspace()->isVisible());
        EXPECT_FALSE(panel->isVisible());
    }

    delegate->model().startDemo();
    auto *controls = panel->findChild<InterviewWindowControls *>();
    ASSERT_NE(controls, nullptr);
    // During a session Show restores the minimized panel instead, and the workspace stays hidden.
    for (QAction *show : {mainShow, trayShow}) {
        controls->minimizeButton()->click();
        EXPECT_TRUE(panel->isMinimized());
        show->trigger();
        EXPECT_FALSE(panel->isMinimized());
        EXPECT_TRUE(panel->isVisible());
        EXPECT_FALSE(delegate->workspace()->isVisible());
    }

    // Ending while the panel is in the taskbar restores it, hides it and brings the
    // workspace back.
    controls->minimizeButton()->click();
    // Ending from the tray while the panel is minimized.
    actionIn(delegate->statusMenu(), u"End interview"_qs)->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !delegate->endingInterview(); }, 5000));
    EXPECT_FALSE(delegate->model().active());
    EXPECT_FALSE(panel->isMinimized());
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(delegate->workspace()->isVisible());

    // Without a session the minimize control does nothing.
    controls->minimizeButton()->click();
    // The panel is left unminimized because the control does nothing without a session.
    EXPECT_FALSE(panel->isMinimized());
}

TEST_F(AppDelegateTest, PanelCloseControlAndTrayEndRunOneEnd)
{
    auto delegate = makeDelegate({u"--demo"_qs});
    delegate->launch();
    int leaves = 0;
    const auto leave = delegate->model().onLeaveInterview;
    delegate->model().onLeaveInterview = [&] {
        ++leaves;
        leave();
    };
    // The tray's end and the panel's close button arrive back to back; only one leave may run, and
    // neither of them quits.
    actionIn(delegate->statusMenu(), u"End interview"_qs)->trigger();
    delegate->panel()->findChild<InterviewWindowControls *>()->closeButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !delegate->endingInterview(); }, 5000));
    EXPECT_EQ(leaves, 1);
    EXPECT_FALSE(delegate->model().active());
    EXPECT_EQ(terminations, 0);
}

TEST_F(AppDelegateTest, EveryQuitEntryGoesThroughTheQuitRoutine)
{
    struct Case {
        const char *name;
        std::function<QAction *(AppDelegate &)> action;
    };
    const QList<Case> cases = {
        {"main menu",
            [](AppDelegate &d) { return actionIn(d.mainMenu()->actions().at(0)->menu(), u"Quit brivane"_qs); }},
        {"status item", [](AppDelegate &d) { return actionIn(d.statusMenu(), u"Quit"_qs); }},
    };
    for (const Case &c : cases) {
        // Reset for each case, since all cases share one fixture.
        terminations = 0;
        auto delegate = makeDelegate({u"--demo"_qs});
        delegate->launch();
        ASSERT_TRUE(delegate->model().active()) << c.name;
        c.action(*delegate)->trigger();
        // Pending right after the trigger, because the running session has to end before the
        // termination.
        EXPECT_TRUE(delegate->quitPending()) << c.name;
        ASSERT_TRUE(QTest::qWaitFor([&] { return terminations == 1; }, 5000)) << c.name << ": " << terminations;
        EXPECT_FALSE(delegate->model().active()) << c.name;
        // hotKeys points at this case's fake, so this checks the shortcuts of the delegate that
        // just quit.
        EXPECT_FALSE(hotKeys->isRegistered(2)) << c.name;
    }
}

TEST_F(AppDelegateTest, EditCommandsActOnTheFocusedText)
{
    auto delegate = makeDelegate({});
    delegate->launch();
    const QMenu *edit = delegate->mainMenu()->actions().at(1)->menu();
    // The page replaces the workspace's central widget, so the field sits in a window that can be
    // made active.
    auto *page = new QWidget;
    auto *field = new QLineEdit(u"interview notes"_qs, page);
    (new QVBoxLayout(page))->addWidget(field);
    delegate->workspace()->setCentralWidget(page);
    delegate->workspace()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(delegate->workspace()));
    field->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), field);

    // Each command acts on the focused field: Select All and Copy leave its text, Cut empties it,
    // and each Paste inserts the clipboard text again.
    actionIn(edit, u"Select All"_qs)->trigger();
    EXPECT_EQ(field->selectedText(), u"interview notes"_qs);
    actionIn(edit, u"Copy"_qs)->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"interview notes"_qs);
    actionIn(edit, u"Cut"_qs)->trigger();
    EXPECT_EQ(field->text(), QString());
    actionIn(edit, u"Paste"_qs)->trigger();
    // The clipboard is unchanged by a paste, so two pastes give the text twice.
    actionIn(edit, u"Paste"_qs)->trigger();
    EXPECT_EQ(field->text(), u"interview notesinterview notes"_qs);

    // A focused widget without text commands is left alone.
    auto *plain = new QWidget(page);
    // StrongFocus lets the plain widget take focus, so the Paste below has a focused widget with
    // no text commands.
    plain->setFocusPolicy(Qt::StrongFocus);
    plain->show();
    plain->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), plain);
    // With focus on that widget, Paste must not reach the field.
    actionIn(edit, u"Paste"_qs)->trigger();
    EXPECT_EQ(field->text(), u"interview notesinterview notes"_qs);
}

TEST_F(AppDelegateTest, BecomingActiveChecksTheScreenAccessAgain)
{
    // The fake reports screen access as granted, so the check run on becoming active finds it
    // available.
    auto screen = std::make_shared<FakeScreenSource>();
    screen->setGranted(true);
    SessionModel::Environment environment;
    environment.screen.source = screen;
    // Every constructor argument except the environment is left empty or at its default.
    auto model = std::make_unique<SessionModel>(false, std::nullopt, SessionModel::CaptureSourceCheck {}, nullptr,
        nullptr, SessionModel::ManualScreenCapture {}, environment);
    auto delegate = makeDelegate({}, {}, std::move(model));
    delegate->launch();
    // A stale message, set so the test can see the re-check clear it.
    delegate->model().setScreenPermissionHelp(u"Screen access is missing"_qs);

    // Becoming active runs the screen-access check again: the help message is cleared and the
    // status asks for sources to be loaded.
    delegate->applicationDidBecomeActive();
    EXPECT_EQ(delegate->model().screenPermissionHelp(), QString());
    EXPECT_EQ(delegate->model().status(), u"Screen access is available · load sources to continue"_qs);
}

} // namespace app_delegate_test
