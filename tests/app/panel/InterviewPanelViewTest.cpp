/*
 * Widget tests of InterviewPanelView built over a SessionModel from the session harness, with fake
 * settings, file and URL services, and window controls whose clicks are counted. The fixture shows
 * the view at a fixed size and moves session time in quarter-second ticks, so scripted demo
 * content and timers reach the widgets. Most tests change the model and read the labels, buttons,
 * popovers and columns, or click the widgets and read the model back. Two table-driven tests feed
 * the conversation and quick-prompt columns step by step. They compare each column against a
 * reference NativeStreamView given the full formatted text, and count
 * QTextDocument::contentsChange edits to bound how much text each step rewrote.
 */
#include "app/session/SessionHarness.h"

#include "app/insights/InsightColumn.h"
#include "app/insights/InsightControls.h"
#include "app/insights/InsightCoordinator.h"
#include "app/insights/PythonTestSheet.h"
#include "app/look/PanelTextHelpers.h"
#include "app/look/StyledTextRenderer.h"
#include "app/panel/GlassDisplayControls.h"
#include "app/panel/InputsPopover.h"
#include "app/panel/InsightSplitView.h"
#include "app/panel/InterviewPanelView.h"
#include "app/panel/InterviewToolbarLabel.h"
#include "app/panel/LevelView.h"
#include "app/panel/NativeStreamView.h"
#include "app/panel/OverlaySwatch.h"
#include "app/panel/PanelSettingsPopover.h"
#include "app/panel/PercentageControl.h"
#include "app/panel/StreamColumn.h"
#include "app/panel/StreamFormatting.h"
#include "core/model/TranscriptStore.h"
#include "platform/files/FakeFileChooser.h"
#include "platform/system/FakeSettingsOpener.h"
#include "platform/system/FakeUrlOpener.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

using namespace brivane;
using namespace brivane::test;

namespace interview_panel_view_test {

class InterviewPanelViewTest : public SessionHarness
{
protected:
    // The live input loop is given an empty list of operations before any model is made, so the
    // live sessions these tests start carry none.
    InterviewPanelViewTest() { inputOperations = QList<LiveInputLoop::Operation> {}; }

    void TearDown() override
    {
        // The view is destroyed before the harness tears down, while the model it was built over
        // still exists.
        view.reset();
        SessionHarness::TearDown();
    }

    // The panel over `m`, with window controls that count their clicks.
    InterviewPanelView &makeView(SessionModel &m)
    {
        // The fakes are fixture members shared with the view, so tests can read what the panel
        // asked of them, such as opened panes and save requests.
        InterviewPanelServices services;
        services.settingsOpener = opener;
        services.fileChooser = chooser;
        services.urlOpener = urls;
        // The factory receives the panel's close and minimize callbacks. The buttons get object
        // names so tests can find them with findChild. Using `controls` as the connection context
        // ties the connections to that widget's lifetime.
        services.windowControls = [](std::function<void()> onClose, std::function<void()> onMinimize) {
            auto *controls = new QWidget;
            auto *close = new QPushButton(u"close"_qs, controls);
            close->setObjectName(u"close"_qs);
            auto *minimize = new QPushButton(u"minimize"_qs, controls);
            minimize->setObjectName(u"minimize"_qs);
            QObject::connect(close, &QPushButton::clicked, controls, onClose);
            QObject::connect(minimize, &QPushButton::clicked, controls, onMinimize);
            return controls;
        };
        services.dragHandle = [] { return new QWidget; };
        // The close and minimize callbacks only count, so a test can check how many times each
        // window control fired.
        view = std::make_unique<InterviewPanelView>(
            m, [this] { ++closes; }, [this] { ++minimizes; }, services);
        view->resize(1100, 700);
        view->show();
        // Processing events after show lets the initial layout and visibility settle before a test
        // inspects the widgets.
        QCoreApplication::processEvents();
        return *view;
    }

    // Moves the manual clock in session ticks, letting each woken task run.
    void advance(double seconds)
    {
        // The 1e-9 margin keeps floating-point accumulation from adding an extra step:
        // advance(4.25) runs exactly 17 ticks of 0.25 s. The second processEvents runs work that
        // the first pass posted.
        for (double passed = 0; passed < seconds - 1e-9; passed += 0.25) {
            clock->advanceSeconds(0.25);
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
        }
    }

    SessionModel &demo()
    {
        // The demo starts at once; live() instead waits on startLive through run, so its session
        // is running before the view is built.
        SessionModel &m = makeModel(false);
        m.startDemo();
        return m;
    }

    SessionModel &live()
    {
        SessionModel &m = makeModel(false);
        run(m.startLive(false));
        return m;
    }

    // Settings are edited on a copy and stored whole through setSettings. That call is what
    // publishes the change the view reacts to; editing the copy alone changes nothing.
    static void changeSettings(SessionModel &m, const std::function<void(Settings &)> &change)
    {
        Settings settings = m.settings();
        change(settings);
        m.setSettings(settings);
    }

    // Font size and text background are set in one setSettings call, so each look change is a
    // single update, which the table tests expect to produce one document edit.
    static void setLook(SessionModel &m, double fontSize, double textBackground)
    {
        changeSettings(m, [&](Settings &s) {
            s.fontSize = fontSize;
            s.setTextBackgroundOpacity(textBackground);
        });
    }

    std::shared_ptr<FakeSettingsOpener> opener = std::make_shared<FakeSettingsOpener>();
    std::shared_ptr<FakeFileChooser> chooser = std::make_shared<FakeFileChooser>();
    std::shared_ptr<FakeUrlOpener> urls = std::make_shared<FakeUrlOpener>();
    std::unique_ptr<InterviewPanelView> view;
    int closes = 0;
    int minimizes = 0;
};

// Scrolls `column` away from its live end, and `reference` to the same place.
void scrollAwayFromTheLiveEnd(NativeStreamView *column, NativeStreamView &reference)
{
    // The column needs more than 120 of scroll range. Setting the bar 120 below its maximum leaves
    // the live end, and the reference is moved to the same value so later place comparisons hold.
    QScrollBar *bar = column->textView()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 120);
    bar->setValue(bar->maximum() - 120);
    reference.textView()->verticalScrollBar()->setValue(bar->value());
}

// `column` shows what formatting `text` afresh shows: the same document, and the same place and
// follow state as `reference`, a column that was given the full text; `shownFollows` is the
// follow state the panel reports for the column.
void expectAsFullFormat(
    NativeStreamView *column, NativeStreamView &reference, const StyledText &text, bool shownFollows, const char *what)
{
    // A fresh document rendered from `text` is the expected structure, compared through describe.
    // Then the stored content, the scroll range and position, the column's follow flag and the
    // panel's reported follow flag are each checked against the reference.
    QTextDocument fresh;
    StyledTextRenderer(&fresh).show(text);
    EXPECT_EQ(describe(*column->textView()->document()), describe(fresh)) << what;
    EXPECT_EQ(column->content(), text) << what;
    const QScrollBar *bar = column->textView()->verticalScrollBar();
    const QScrollBar *referenceBar = reference.textView()->verticalScrollBar();
    EXPECT_EQ(bar->maximum(), referenceBar->maximum()) << what;
    EXPECT_EQ(bar->value(), referenceBar->value()) << what;
    EXPECT_EQ(column->follows(), reference.follows()) << what;
    EXPECT_EQ(shownFollows, reference.follows()) << what;
}

// In the demo the status row and the inputs button are hidden. The permission banner also stays
// hidden even after help text is set, because the first flag of showsPermissionBanner is set. The
// dot is green because the demo runs unpaused.
TEST_F(InterviewPanelViewTest, TheDemoShowsItsBadgeAndNoInputControls)
{
    SessionModel &m = demo();
    InterviewPanelView &v = makeView(m);
    m.setScreenPermissionHelp(u"Screen access is not available"_qs);

    EXPECT_FALSE(v.inputsButton()->isVisible());
    EXPECT_FALSE(v.statusRow()->isVisible());
    EXPECT_FALSE(v.permissionBanner()->isVisible());
    EXPECT_TRUE(v.demoBadge()->isVisible());
    EXPECT_EQ(v.demoBadge()->text(), u"DEMO"_qs);
    EXPECT_TRUE(v.statusDotGreen());
    EXPECT_EQ(v.clockLabel()->text(), u"00:00"_qs);
    EXPECT_EQ(v.footerStatusLabel()->text(), u"Demo · simulated data"_qs);

    // The script reaches both columns and the clock as session time passes.
    advance(4.25);
    EXPECT_EQ(v.clockLabel()->text(), u"00:04"_qs);
    const QString conversation = v.conversationColumn()->stream()->textView()->toPlainText();
    EXPECT_TRUE(conversation.contains(u"Tell me about a time you improved the performance of a system."_qs))
        << conversation.toStdString();
    EXPECT_TRUE(v.promptsColumn()->stream()->textView()->toPlainText().contains(u"Start with the bottleneck"_qs));

    // Paused: orange dot and "Resume"; the status row stays away.
    v.pauseButton()->click();
    // Pausing goes through the model asynchronously, so the test waits until the session is paused
    // and no longer busy before reading the widgets.
    ASSERT_TRUE(waitUntil([&m] { return m.paused() && !m.busy(); }));
    EXPECT_FALSE(v.statusDotGreen());
    EXPECT_EQ(v.pauseButton()->text(), u"Resume"_qs);
    EXPECT_EQ(v.pauseButton()->symbol(), u"play"_qs);
    EXPECT_FALSE(v.statusRow()->isVisible());
    v.pauseButton()->click();
    ASSERT_TRUE(waitUntil([&m] { return !m.paused(); }));
    EXPECT_EQ(v.pauseButton()->text(), u"Pause"_qs);
}

// A live session shows the status row, and the labels start as the session's own status strings
// with their prefixes. The dot stays grey until an input reports being connected.
TEST_F(InterviewPanelViewTest, TheStatusRowShowsEachInputsHealthOrStatus)
{
    SessionModel &m = live();
    InterviewPanelView &v = makeView(m);
    ASSERT_TRUE(v.statusRow()->isVisible());
    EXPECT_TRUE(v.inputsButton()->isVisible());
    EXPECT_FALSE(v.demoBadge()->isVisible());
    EXPECT_EQ(v.microphoneLabel()->text(), u"You: "_qs + m.microphoneStatus());
    EXPECT_EQ(v.systemAudioLabel()->text(), u"System audio: "_qs + m.meetingStatus());
    EXPECT_EQ(v.speechStatusLabel()->text(), m.speechStatus());
    EXPECT_FALSE(v.statusDotGreen());

    // Connected at 0 with no signal gives the waiting text and turns the dot green. A signal at 10
    // read at 40 is exactly 30 s old and still counts as receiving. At 40.5 it is 30.5 s and shows
    // as quiet.
    InputSignalHealth microphone;
    microphone.connect(0);
    m.setMicrophoneHealth(microphone);
    EXPECT_EQ(v.microphoneLabel()->text(), u"You: Connected · waiting for sound"_qs);
    EXPECT_TRUE(v.statusDotGreen());
    microphone.lastSignal = 10;
    m.setMicrophoneHealth(microphone);
    m.setElapsed(40);
    EXPECT_EQ(v.microphoneLabel()->text(), u"You: Receiving sound"_qs);
    m.setElapsed(40.5);
    EXPECT_EQ(v.microphoneLabel()->text(), u"You: Connected · quiet for 30s"_qs);
    m.setElapsed(3725);
    EXPECT_EQ(v.clockLabel()->text(), u"62:05"_qs);

    // Missing screen access: the banner, whose button has no settings page to open here.
    EXPECT_FALSE(v.permissionBanner()->isVisible());
    m.setScreenPermissionHelp(u"Screen access is not available"_qs);
    EXPECT_TRUE(v.permissionBanner()->isVisible());
    EXPECT_FALSE(v.screenAccessButton()->isEnabled());
}

TEST_F(InterviewPanelViewTest, ToolbarButtonsSwitchTheSessionsProperties)
{
    SessionModel &m = live();
    // Every always-on-top change the model reports is appended here, so one click must produce
    // exactly one `true`.
    QList<bool> floated;
    m.onAlwaysOnTopChange = [&floated](bool on) { floated.append(on); };
    InterviewPanelView &v = makeView(m);

    EXPECT_EQ(v.onTopButton()->toolTip(), u"Keep the interview window on top"_qs);
    v.onTopButton()->click();
    EXPECT_TRUE(m.alwaysOnTop());
    EXPECT_EQ(floated, QList<bool> {true});
    EXPECT_TRUE(v.onTopButton()->isSelected());
    EXPECT_EQ(v.onTopButton()->symbol(), u"pin.fill"_qs);
    EXPECT_EQ(v.onTopButton()->toolTip(), u"Stop keeping the interview window on top"_qs);
    EXPECT_EQ(v.onTopButton()->accessibleName(), u"Always on top"_qs);
    EXPECT_EQ(v.onTopButton()->accessibleDescription(), u"On"_qs);

    // The starting capture value comes from the settings, so the test checks toggling relative to
    // it and that two clicks restore it.
    const bool capture = m.settings().screenCaptureEnabled();
    v.screenButton()->click();
    EXPECT_EQ(m.settings().screenCaptureEnabled(), !capture);
    EXPECT_EQ(v.screenButton()->isSelected(), !capture);
    v.screenButton()->click();
    EXPECT_EQ(m.settings().screenCaptureEnabled(), capture);

    // Debug is only the session's switch; the panel opens no window of its own.
    v.debugButton()->click();
    EXPECT_TRUE(m.debugEnabled());
    EXPECT_TRUE(v.debugButton()->isSelected());
    v.debugButton()->click();
    EXPECT_FALSE(m.debugEnabled());

    // The pause button follows the model's busy flag in both directions.
    m.setBusy(true);
    EXPECT_FALSE(v.pauseButton()->isEnabled());
    m.setBusy(false);
    EXPECT_TRUE(v.pauseButton()->isEnabled());

    // These clicks go through the fake window controls into the counters: one close and two
    // minimizes.
    v.windowControls()->findChild<QPushButton *>(u"close"_qs)->click();
    v.windowControls()->findChild<QPushButton *>(u"minimize"_qs)->click();
    v.windowControls()->findChild<QPushButton *>(u"minimize"_qs)->click();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(minimizes, 2);
}

// The error text contains markup, and the label must use PlainText so it shows the tags literally
// rather than rendering them.
TEST_F(InterviewPanelViewTest, ErrorsStayUntilDismissedAndTheFooterShowsLevels)
{
    SessionModel &m = live();
    InterviewPanelView &v = makeView(m);
    EXPECT_FALSE(v.errorRow()->isVisible());
    m.setErrorMessage(u"<b>Sign in</b> to brivane"_qs);
    ASSERT_TRUE(v.errorRow()->isVisible());
    EXPECT_EQ(v.errorLabel()->text(), u"<b>Sign in</b> to brivane"_qs);
    EXPECT_EQ(v.errorLabel()->textFormat(), Qt::PlainText);
    v.dismissErrorButton()->click();
    EXPECT_EQ(m.errorMessage(), QString());
    EXPECT_FALSE(v.errorRow()->isVisible());

    // A level of 0.425 is spoken as 42 percent, and a full system level fills the 32-unit track.
    m.setMicLevel(0.425f);
    m.setMeetingLevel(1);
    EXPECT_EQ(v.microphoneLevel()->accessibleName(), u"You audio level 42 percent"_qs);
    EXPECT_EQ(v.systemLevel()->accessibleName(), u"System audio level 100 percent"_qs);
    EXPECT_EQ(v.systemLevel()->fillWidth(), 32);
    m.setStatus(u"Listening"_qs);
    EXPECT_EQ(v.footerStatusLabel()->text(), u"Listening"_qs);

    // The quick prompts show the status in place of cards, and the cards once there are some.
    auto promptsText = [&v] { return v.promptsColumn()->stream()->content(); };
    auto promptsFor = [&m] {
        return StreamFormatting::prompts(
            m.prompts(), m.settings().fontSize, m.settings().textBackgroundOpacity(), m.status());
    };
    EXPECT_TRUE(promptsText().plainText().startsWith(u"Listening\n"_qs));
    m.setPrompts({PromptEntry::make(
        u"Start with the bottleneck"_qs, u"Answer"_qs, u"Measure first."_qs, {}, {}, std::nullopt, std::nullopt, 12)});
    EXPECT_EQ(promptsText(), promptsFor());
    m.setStatus(u"Preparing a prompt…"_qs);
    EXPECT_EQ(v.footerStatusLabel()->text(), u"Preparing a prompt…"_qs);
    EXPECT_EQ(promptsText(), promptsFor());
    m.setPrompts({});
    EXPECT_TRUE(promptsText().plainText().startsWith(u"Preparing a prompt…\n"_qs));
    EXPECT_EQ(promptsText(), promptsFor());
}

// With the insight mode never stored, the demo shows only the live and quick columns.
TEST_F(InterviewPanelViewTest, ColumnsFollowTheInsightModeAndTheSwitches)
{
    SessionModel &m = demo();
    InterviewPanelView &v = makeView(m);
    // The mode was never stored: off.
    EXPECT_EQ(v.splitView()->keys(), (QStringList {u"live"_qs, u"quick"_qs}));
    EXPECT_FALSE(v.insightColumn()->isVisible());
    EXPECT_TRUE(v.conversationColumn()->isVisible());
    changeSettings(m, [](Settings &s) { s.setInsightMode(InsightMode::automatic); });
    EXPECT_EQ(v.splitView()->keys(), (QStringList {u"live"_qs, u"quick"_qs, u"insights"_qs}));
    EXPECT_TRUE(v.insightColumn()->isVisible());
    // The demo cannot ask for insights.
    EXPECT_FALSE(v.insightColumn()->requestButton()->isEnabled());
    EXPECT_EQ(v.insightColumn()->statusLabel()->text(), u"Ready when you need a deeper look."_qs);

    v.settingsButton()->click();
    PanelSettingsPopover *popover = v.settingsPopover();
    ASSERT_TRUE(popover->isVisible());
    // Dividers on the glass are hairlines of faint ink, in the popover as in the panel. The
    // panel shows five: below the toolbar, above the footer and under the three column
    // headers (the demo has no status row); the popover's menu face shows two.
    const QList<std::pair<QWidget *, int>> dividers {{&v, 5}, {popover, 2}};
    for (const auto &[window, expected] : dividers) {
        int checked = 0;
        for (const QFrame *frame : window->findChildren<QFrame *>()) {
            if (frame->frameShape() == QFrame::HLine && frame->window() == window && frame->isVisibleTo(window)) {
                EXPECT_EQ(frame->height(), 1) << frame->parentWidget()->metaObject()->className();
                ++checked;
            }
        }
        EXPECT_EQ(checked, expected) << window->metaObject()->className();
    }
    // Both switches start on because the state's hide flags start false.
    EXPECT_TRUE(popover->showConversationSwitch()->isChecked());
    EXPECT_TRUE(popover->showInsightsSwitch()->isChecked());
    popover->showConversationSwitch()->click();
    EXPECT_EQ(v.splitView()->keys(), (QStringList {u"quick"_qs, u"insights"_qs}));
    popover->showInsightsSwitch()->click();
    EXPECT_EQ(v.splitView()->keys(), QStringList {u"quick"_qs});
    EXPECT_FALSE(v.conversationColumn()->isVisible());
    // The switches leave the popover open.
    EXPECT_TRUE(popover->isVisible());

    // Insights are switched back on, but mode off still hides their column, and the conversation
    // column stays hidden by its own switch until it is clicked.
    popover->showInsightsSwitch()->click();
    changeSettings(m, [](Settings &s) { s.setInsightMode(InsightMode::off); });
    EXPECT_EQ(v.splitView()->keys(), QStringList {u"quick"_qs});
    popover->showConversationSwitch()->click();
    EXPECT_EQ(v.splitView()->keys(), (QStringList {u"live"_qs, u"quick"_qs}));
    // The picker of the insight controls writes the mode of the session.
    popover->insightControls()->modePicker()->setCurrentIndex(2);
    Q_EMIT popover->insightControls()->modePicker()->activated(2);
    EXPECT_EQ(m.settings().insightMode(), InsightMode::onDemand);
    EXPECT_EQ(v.splitView()->keys(), (QStringList {u"live"_qs, u"quick"_qs, u"insights"_qs}));

    // The speech locale is the conversation's caption; empty shows nothing.
    EXPECT_EQ(v.conversationColumn()->trailingLabel()->text(), m.settings().speechLocale);
    changeSettings(m, [](Settings &s) { s.speechLocale.clear(); });
    EXPECT_EQ(v.conversationColumn()->trailingLabel()->text(), QString());
    EXPECT_EQ(v.promptsColumn()->trailingLabel()->text(), u"Live guidance"_qs);
}

TEST_F(InterviewPanelViewTest, BackToLiveReturnsOnlyItsColumnToTheLiveEnd)
{
    SessionModel &m = demo();
    InterviewPanelView &v = makeView(m);
    // Twenty seconds of the demo script give the columns text before any scrolling.
    advance(20);
    EXPECT_FALSE(v.conversationColumn()->backToLiveButton()->isVisible());

    // The reader scrolled the quick prompts away from their end.
    Q_EMIT v.promptsColumn()->stream()->followChanged(false);
    EXPECT_FALSE(v.state().promptsFollow);
    ASSERT_TRUE(v.promptsColumn()->backToLiveButton()->isVisible());
    EXPECT_EQ(v.promptsColumn()->backToLiveButton()->text(), u"Back to live ↓"_qs);
    EXPECT_FALSE(v.conversationColumn()->backToLiveButton()->isVisible());

    v.promptsColumn()->backToLiveButton()->click();
    // The jump is applied through queued events, so they run before the follow state is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(v.state().promptsJump, 1);
    EXPECT_EQ(v.state().conversationJump, 0);
    // The text view returned to its end and said so.
    EXPECT_TRUE(v.state().promptsFollow);
    EXPECT_FALSE(v.promptsColumn()->backToLiveButton()->isVisible());
}

// A scripted conversation reaches the panel as the session publishes it. After every row the
// conversation column shows exactly what formatting the whole conversation afresh shows (the
// same document, the same place and follow state as a column that was given the full text),
// and only the lines that changed were written into its document.
TEST_F(InterviewPanelViewTest, TheConversationChangesOnlyWhereTheTranscriptsDid)
{
    // The model is never started, so only the transcripts the rows deliver reach the column.
    SessionModel &m = makeModel(false);
    InterviewPanelView &v = makeView(m);
    NativeStreamView *column = v.conversationColumn()->stream();
    QTextDocument *document = column->textView()->document();
    // The column a full format of every row would give.
    NativeStreamView reference;
    reference.resize(column->size());
    reference.show();
    // referenceJump mirrors the panel's conversation jump counter. Raising it in apply sends the
    // reference back to its live end, as the panel's button does.
    int referenceJump = 0;
    auto fullText = [&m] {
        return StreamFormatting::conversation(
            m.transcripts(), m.settings().fontSize, m.settings().textBackgroundOpacity());
    };
    reference.apply(fullText(), referenceJump);

    struct Change {
        int removed = 0;
        int added = 0;
    };
    QList<Change> changes;
    // Each contentsChange is recorded with its removed and added character counts. Every row
    // expects either no edit or exactly one.
    QObject::connect(document, &QTextDocument::contentsChange, document, [&changes](int, int removed, int added) {
        changes.append({removed, added});
    });

    TranscriptStore store;
    auto deliver = [&](const char *id, Speaker speaker, const char *text, bool isFinal, double time) {
        // The returned closure copies its arguments because it runs after deliver returns. An
        // ASSERT failure inside it returns only from this lambda, not from the test.
        return [&, id, speaker, text, isFinal, time] {
            // The store merges by id, so redelivering "q1" revises the existing line instead of
            // adding a second one.
            ASSERT_TRUE(
                store.upsert(Transcript {QString::fromUtf8(id), speaker, QString::fromUtf8(text), isFinal, time}));
            m.setTranscripts(store.items());
            reference.apply(fullText(), referenceJump);
        };
    };
    auto scrollUp = [&] { scrollAwayFromTheLiveEnd(column, reference); };
    auto backToLive = [&] {
        ASSERT_TRUE(v.conversationColumn()->backToLiveButton()->isVisible());
        v.conversationColumn()->backToLiveButton()->click();
        reference.apply(fullText(), ++referenceJump);
    };
    auto look = [&](double size, double background) {
        return [&, size, background] {
            setLook(m, size, background);
            reference.apply(fullText(), referenceJump);
        };
    };
    // The store is reset as well as the model, so the next session's ids start from an empty
    // store.
    auto clear = [&] {
        store = TranscriptStore();
        m.setTranscripts({});
        reference.apply(fullText(), referenceJump);
    };

    // The long answer wraps over many lines, which gives the column more than the 120 of scroll
    // range that scrollAwayFromTheLiveEnd asserts.
    const char *longAnswer
        = "I would put a token bucket per client in front of the service, keep the buckets in a shared cache so every "
          "node sees the same counts, refill them lazily on each request instead of with a timer, and accept a small "
          "overshoot across regions rather than paying for a global lock; when the cache node fails the limiter "
          "falls back to a local bucket per node with a tighter limit, so nothing goes unprotected while it heals.";
    // nothing means no edit at all, changedLines means one edit no larger than the formatted lines
    // that differ, and everything means one edit of any size.
    enum class Touches { nothing, changedLines, everything };
    struct Row {
        const char *what;
        std::function<void()> act;
        Touches touches;
    };
    // The line "a0" at time 5 falls between lines at times 3 and 9. The code line checks that
    // markdown-like text stays plain. The look and clear rows rewrite the whole document.
    const QList<Row> rows {
        {"the interviewer starts speaking", deliver("q1", Speaker::interviewer, "Tell me about", false, 3),
            Touches::everything},
        {"the open line grows", deliver("q1", Speaker::interviewer, "Tell me about a system you", false, 3),
            Touches::changedLines},
        {"the candidate starts while the question is open",
            deliver("a1", Speaker::candidate,
                "Sure, the one I know best is the rate limiter in front of our payments API,", false, 9),
            Touches::changedLines},
        {"the open question is revised under the newer line",
            deliver("q1", Speaker::interviewer, "Tell me about a system you designed", false, 3),
            Touches::changedLines},
        {"the question becomes final",
            deliver("q1", Speaker::interviewer, "Tell me about a system you designed.", true, 3),
            Touches::changedLines},
        {"the answer grows into a long line", deliver("a1", Speaker::candidate, longAnswer, false, 9),
            Touches::changedLines},
        {"the long answer becomes final", deliver("a1", Speaker::candidate, longAnswer, true, 9),
            Touches::changedLines},
        {"a line that started earlier goes between", deliver("a0", Speaker::candidate, "Okay.", true, 5),
            Touches::changedLines},
        {"code read out, shown as plain text",
            deliver(
                "a2", Speaker::candidate, "def limit(key):\n    return bucket[key] > 0  # **not bold** `x`", true, 40),
            Touches::changedLines},
        {"a question in Chinese", deliver("q2", Speaker::interviewer, "请介绍一下你最近", false, 60),
            Touches::changedLines},
        {"the Chinese question becomes final",
            deliver("q2", Speaker::interviewer, "请介绍一下你最近做的项目。", true, 60), Touches::changedLines},
        {"another long answer", deliver("a3", Speaker::candidate, longAnswer, true, 75), Touches::changedLines},
        {"the reader scrolls away from the live end", scrollUp, Touches::nothing},
        {"a new line keeps the reader's place", deliver("q3", Speaker::interviewer, "And when the cache", false, 90),
            Touches::changedLines},
        {"a revised line keeps the reader's place",
            deliver("q3", Speaker::interviewer, "And when the cache node fails?", true, 90), Touches::changedLines},
        {"back to live", backToLive, Touches::nothing},
        {"a new line follows the live end", deliver("a4", Speaker::candidate, longAnswer, false, 95),
            Touches::changedLines},
        {"a larger font", look(16, 0.4), Touches::everything},
        {"no text background", look(16, 0), Touches::everything},
        {"a cleared session", clear, Touches::everything},
        {"the next session's first line", deliver("n1", Speaker::interviewer, "Welcome back", false, 1),
            Touches::everything},
    };
    for (const Row &row : rows) {
        // Snapshotting the transcripts before the row runs lets the edit be compared with what
        // actually changed.
        const QList<Transcript> before = m.transcripts();
        changes.clear();
        row.act();
        QCoreApplication::processEvents();

        expectAsFullFormat(column, reference, fullText(), v.state().conversationFollows, row.what);

        // What the document was given: one edit within the lines that changed.
        if (row.touches == Touches::nothing) {
            EXPECT_TRUE(changes.isEmpty()) << row.what;
            continue;
        }
        ASSERT_EQ(changes.size(), 1) << row.what;
        if (row.touches == Touches::everything)
            continue;
        const double size = m.settings().fontSize;
        const double background = m.settings().textBackgroundOpacity();
        qsizetype removedLength = 0;
        qsizetype addedLength = 0;
        // Transcript equality covers every field, so a revised line counts its old form as removed
        // and its new form as added. For "the open line grows", both q1 texts are counted, and the
        // single edit must fit within those lengths.
        for (const Transcript &segment : before)
            if (!m.transcripts().contains(segment))
                removedLength += StreamFormatting::conversationLine(segment, size, background).length();
        for (const Transcript &segment : m.transcripts())
            if (!before.contains(segment))
                addedLength += StreamFormatting::conversationLine(segment, size, background).length();
        // Every changedLines row adds or revises at least one line, so a zero added length would
        // mean the row delivered nothing.
        ASSERT_GT(addedLength, 0) << row.what;
        EXPECT_LE(changes[0].removed, removedLength) << row.what;
        EXPECT_LE(changes[0].added, addedLength) << row.what;
    }
    // The script left its reader where the last rows expect.
    EXPECT_TRUE(reference.follows());
}

// Answer cards reach the panel as the session publishes them. After every row the quick
// prompts show exactly what formatting every card afresh shows (the same document, place and
// follow state as a column given the full text), and a new card is the only text written
// into the document; the status matters only while there are no cards.
TEST_F(InterviewPanelViewTest, TheQuickPromptsChangeOnlyWhereTheCardsDid)
{
    SessionModel &m = makeModel(false);
    InterviewPanelView &v = makeView(m);
    NativeStreamView *column = v.promptsColumn()->stream();
    QTextDocument *document = column->textView()->document();
    NativeStreamView reference;
    reference.resize(column->size());
    reference.show();
    int referenceJump = 0;
    auto fullText = [&m] {
        return StreamFormatting::prompts(
            m.prompts(), m.settings().fontSize, m.settings().textBackgroundOpacity(), m.status());
    };
    reference.apply(fullText(), referenceJump);
    // Each pair holds the removed and added character counts of one contentsChange.
    QList<std::pair<int, int>> changes; // removed, added
    QObject::connect(document, &QTextDocument::contentsChange, document, [&changes](int, int removed, int added) {
        changes.append({removed, added});
    });

    const QString longBullet = u"Keep the buckets in a shared cache so every node sees the same counts, refill "
                               u"them lazily on each request, and accept a small overshoot across regions."_qs;
    // Each new card's time is 30 s times the number of existing cards, so cards arrive in order.
    // Sections are passed only when given, otherwise nullopt.
    auto add = [&](const char *title, QList<AnswerSection> sections = {}) {
        return [&, title, sections] {
            QList<PromptEntry> cards = m.prompts();
            cards.append(PromptEntry::make(QString::fromUtf8(title), u"Suggested approach"_qs, u"State the limit."_qs,
                {longBullet, u"Check and **decrement** in one script"_qs}, {}, std::nullopt,
                sections.isEmpty() ? std::nullopt : std::optional(sections), 30.0 * cards.size()));
            m.setPrompts(cards);
            reference.apply(fullText(), referenceJump);
        };
    };
    auto status = [&](const char *text) {
        return [&, text] {
            m.setStatus(QString::fromUtf8(text));
            reference.apply(fullText(), referenceJump);
        };
    };
    // A fresh list equal to the current cards must not touch the document.
    auto sameCards = [&] {
        m.setPrompts(QList<PromptEntry>(m.prompts()));
        reference.apply(fullText(), referenceJump);
    };
    auto scrollUp = [&] { scrollAwayFromTheLiveEnd(column, reference); };
    auto backToLive = [&] {
        ASSERT_TRUE(v.promptsColumn()->backToLiveButton()->isVisible());
        v.promptsColumn()->backToLiveButton()->click();
        reference.apply(fullText(), ++referenceJump);
    };
    auto look = [&](double size, double background) {
        return [&, size, background] {
            setLook(m, size, background);
            reference.apply(fullText(), referenceJump);
        };
    };
    auto clear = [&] {
        m.setPrompts({});
        reference.apply(fullText(), referenceJump);
    };
    const AnswerSection code {u"code"_qs, u"Python"_qs, u"def allow(key):\n    return bucket[key] > 0"_qs};
    // nothing means no edit, newCard means one edit that adds only the last card, and everything
    // means one edit of any size.
    enum class Touches { nothing, newCard, everything };
    struct Row {
        const char *what;
        std::function<void()> act;
        Touches touches;
    };
    // A status change under existing cards makes no edit, since the status is shown only while
    // there are no cards. Clearing the cards brings the status back as a full rewrite.
    const QList<Row> rows {
        {"a status while there are no cards", status("Listening"), Touches::everything},
        {"the first card replaces the waiting text", add("Token bucket"), Touches::everything},
        {"the status changes under the cards", status("Preparing a prompt…"), Touches::nothing},
        {"a card with code", add("Sliding window", {code}), Touches::newCard},
        {"a card in Chinese", add("请介绍一下你最近做的项目。"), Touches::newCard},
        {"the same cards again", sameCards, Touches::nothing},
        {"the reader scrolls away from the live end", scrollUp, Touches::nothing},
        {"a new card keeps the reader's place", add("Fail open"), Touches::newCard},
        {"back to live", backToLive, Touches::nothing},
        {"a new card follows the live end", add("Shard by user", {code}), Touches::newCard},
        {"a larger font", look(16, 0.4), Touches::everything},
        {"no text background", look(16, 0), Touches::everything},
        {"the cards cleared", clear, Touches::everything},
        {"the status again without cards", status("Listening"), Touches::everything},
    };
    for (const Row &row : rows) {
        const QList<PromptEntry> before = m.prompts();
        changes.clear();
        row.act();
        QCoreApplication::processEvents();

        expectAsFullFormat(column, reference, fullText(), v.state().promptsFollow, row.what);

        if (row.touches == Touches::nothing) {
            EXPECT_TRUE(changes.isEmpty()) << row.what;
            continue;
        }
        ASSERT_EQ(changes.size(), 1) << row.what;
        if (row.touches == Touches::everything)
            continue;
        // Nothing of the cards before was written again: only the new card went in (a code
        // frame also rewrites the paragraph break where it meets the text before).
        ASSERT_EQ(m.prompts().size(), before.size() + 1) << row.what;
        const qsizetype added = StreamFormatting::promptCard(
            m.prompts().last(), m.settings().fontSize, m.settings().textBackgroundOpacity())
                                    .length();
        // At most one character may be removed, the paragraph break that a code frame rewrites.
        // The added count must lie between the card's formatted length and one more than it.
        EXPECT_LE(changes[0].first, 1) << row.what;
        EXPECT_GE(changes[0].second, added) << row.what;
        EXPECT_LE(changes[0].second, added + 1) << row.what;
    }
    EXPECT_TRUE(reference.follows());
}

TEST_F(InterviewPanelViewTest, SettingsPopoverFacesAndCommands)
{
    SessionModel &m = demo();
    InterviewPanelView &v = makeView(m);
    // One second of the demo gives the popover a running session to work on before it opens.
    advance(1);
    PanelSettingsPopover *popover = v.settingsPopover();

    // The popover always opens on its menu face, with the settings button shown as selected.
    v.settingsButton()->click();
    ASSERT_TRUE(popover->isVisible());
    EXPECT_TRUE(v.settingsButton()->isSelected());
    EXPECT_FALSE(popover->displayFaceShown());
    EXPECT_EQ(popover->answerNowButton()->text(), u"Answer now  Alt+Space"_qs);
    EXPECT_EQ(popover->exportButton()->text(), u"Export this session…"_qs);
    // No screenshot during the demo.
    EXPECT_FALSE(popover->screenshotButton()->isEnabled());

    // "Display settings…", "Done", then the button again: the menu.
    popover->displaySettingsButton()->click();
    EXPECT_TRUE(popover->isVisible());
    EXPECT_TRUE(popover->displayFaceShown());
    popover->doneButton()->click();
    EXPECT_FALSE(popover->isVisible());
    EXPECT_FALSE(v.state().showSettings);
    EXPECT_TRUE(v.state().showDisplay);
    v.settingsButton()->click();
    EXPECT_TRUE(popover->isVisible());
    EXPECT_FALSE(popover->displayFaceShown());

    // "Answer now" closes the popover first; the demo answers with its fallback card.
    const qsizetype cards = m.prompts().size();
    popover->answerNowButton()->click();
    EXPECT_FALSE(popover->isVisible());
    ASSERT_EQ(m.prompts().size(), cards + 1);
    EXPECT_EQ(m.prompts().last().title, u"Manual fallback"_qs);

    // "Deeper look" closes it too; the demo asks for nothing.
    v.settingsButton()->click();
    popover->deeperLookButton()->click();
    EXPECT_FALSE(popover->isVisible());
    EXPECT_FALSE(m.insights().running());

    // A click outside closes the popover; on the settings button it is not replayed there,
    // so that click only closes it.
    for (QWidget *target : QList<QWidget *> {v.settingsButton(), v.footerStatusLabel()}) {
        v.settingsButton()->click();
        ASSERT_TRUE(popover->isVisible());
        const QPoint outside = popover->mapFromGlobal(target->mapToGlobal(target->rect().center()));
        ASSERT_FALSE(popover->rect().contains(outside));
        QTest::mousePress(popover, Qt::LeftButton, {}, outside);
        EXPECT_FALSE(popover->isVisible());
        EXPECT_FALSE(v.state().showSettings);
        EXPECT_FALSE(v.settingsButton()->isSelected());
        EXPECT_EQ(popover->testAttribute(Qt::WA_NoMouseReplay), target == v.settingsButton());
    }

    // The popovers go when the panel is hidden.
    v.settingsButton()->click();
    v.inputsButton()->click();
    v.hide();
    EXPECT_FALSE(popover->isVisible());
    EXPECT_FALSE(v.inputsPopover()->isVisible());
    EXPECT_FALSE(v.state().showSettings);
    EXPECT_FALSE(v.state().showInputs);
}

TEST_F(InterviewPanelViewTest, DisplaySettingsEditTheSessionsSettings)
{
    SessionModel &m = demo();
    InterviewPanelView &v = makeView(m);
    v.settingsButton()->click();
    v.settingsPopover()->displaySettingsButton()->click();
    GlassDisplayControls *display = v.settingsPopover()->displayControls();

    // A stored tint naming no colour shows as white until a colour is chosen.
    QJsonObject stored = m.settings().toJson();
    stored[u"storedOverlayColor"_qs] = u"Mauve"_qs;
    m.setSettings(*Settings::fromJson(stored));
    EXPECT_EQ(display->overlayColor(), OverlayColor::white);
    // The second swatch selects blue, and the settings store it under the name "Ice".
    QTest::mouseClick(display->swatches()[1], Qt::LeftButton);
    EXPECT_EQ(m.settings().overlayColor(), OverlayColor::blue);
    EXPECT_EQ(m.settings().toJson()[u"storedOverlayColor"_qs].toString(), u"Ice"_qs);

    // The tint preset at index 1 sets opacity 0.25, the text background preset at index 4 sets 1,
    // and the slider writes the font size directly.
    display->tint()->presets()[1]->click();
    EXPECT_DOUBLE_EQ(m.settings().opacity, 0.25);
    display->textBackground()->presets()[4]->click();
    EXPECT_DOUBLE_EQ(m.settings().textBackgroundOpacity(), 1);
    display->fontSizeSlider()->setValue(15);
    EXPECT_DOUBLE_EQ(m.settings().fontSize, 15);

    // Values from elsewhere show in the editor.
    changeSettings(m, [](Settings &s) { s.setTextBackgroundOpacity(7); });
    EXPECT_DOUBLE_EQ(display->textBackgroundOpacity(), 1);
    changeSettings(m, [](Settings &s) { s.setTextBackgroundOpacity(-2); });
    EXPECT_DOUBLE_EQ(display->textBackgroundOpacity(), 0);
}

TEST_F(InterviewPanelViewTest, ExportAsksWhereAndWritesTheSession)
{
    SessionModel &m = demo();
    InterviewPanelView &v = makeView(m);
    advance(5);
    QTemporaryDir folder;
    const QString path = folder.filePath(u"chosen.json"_qs);
    // The fake chooser answers the first save request with a cancel (nullopt) and the second with
    // `path`.
    chooser->saveAnswers = {std::nullopt, path};

    // Cancelled: nothing written.
    v.settingsButton()->click();
    v.settingsPopover()->exportButton()->click();
    EXPECT_FALSE(v.settingsPopover()->isVisible());
    // The cancelled request is still recorded, with the proposed file name and a json-only filter.
    ASSERT_EQ(chooser->saveRequests.size(), 1);
    EXPECT_EQ(chooser->saveRequests[0].proposedName, u"interview-session.json"_qs);
    EXPECT_EQ(chooser->saveRequests[0].extensions, QStringList {u"json"_qs});

    v.settingsButton()->click();
    v.settingsPopover()->exportButton()->click();
    // Writing the file finishes asynchronously, so the test waits until the file exists and then
    // checks that it holds demo transcript text.
    ASSERT_TRUE(waitUntil([&path] { return QFile::exists(path); }));
    EXPECT_TRUE(fileBytes(path).contains("Tell me about a time"));
    EXPECT_EQ(m.errorMessage(), QString());
}

// In a live session the inputs popover opens from its toolbar button and sets showInputs.
TEST_F(InterviewPanelViewTest, InputsPopoverShowsTheInputsAndItsRepairs)
{
    SessionModel &m = live();
    InterviewPanelView &v = makeView(m);
    InputsPopover *inputs = v.inputsPopover();
    EXPECT_FALSE(inputs->isVisible());
    v.inputsButton()->click();
    ASSERT_TRUE(inputs->isVisible());
    EXPECT_TRUE(v.state().showInputs);

    // Each popover label prefixes the session's own status string.
    m.setMicrophoneStatus(u"Microphone connected"_qs);
    m.setScreenStatus(u"Screen capture off"_qs);
    EXPECT_EQ(inputs->microphoneLabel()->text(), u"Microphone: Microphone connected"_qs);
    EXPECT_EQ(inputs->microphoneCaptionsLabel()->text(), u"Your captions: "_qs + m.microphoneSpeechStatus());
    EXPECT_EQ(inputs->systemCaptionsLabel()->text(), u"System captions: "_qs + m.systemSpeechStatus());
    EXPECT_EQ(inputs->systemAudioLabel()->text(), u"System audio: "_qs + m.meetingStatus());
    EXPECT_EQ(inputs->screenLabel()->text(), u"Screen: Screen capture off"_qs);
    EXPECT_EQ(inputs->screenshotButton()->text(), u"Screenshot once  Alt+Shift+Space"_qs);

    // Screen capture off: the screenshot stays possible, the dependent switches do not
    // change but keep showing their stored values.
    changeSettings(m, [](Settings &s) {
        s.autoScreen = false;
        s.setScreenImages(true);
    });
    // Turning capture off disables the dependent switches but not the one-off screenshot.
    inputs->screenCaptureSwitch()->setChecked(false);
    EXPECT_FALSE(m.settings().screenCaptureEnabled());
    EXPECT_TRUE(inputs->screenshotButton()->isEnabled());
    EXPECT_FALSE(inputs->autoScreenSwitch()->isEnabled());
    EXPECT_FALSE(inputs->screenImagesSwitch()->isEnabled());
    EXPECT_FALSE(inputs->autoScreenSwitch()->isChecked());
    EXPECT_TRUE(inputs->screenImagesSwitch()->isChecked());
    inputs->screenCaptureSwitch()->setChecked(true);
    inputs->autoScreenSwitch()->click();
    EXPECT_TRUE(m.settings().autoScreen);
    inputs->screenImagesSwitch()->click();
    EXPECT_FALSE(m.settings().screenImages());

    // The switch is per interview type and shows the current type's own value.
    const QString type = m.settings().interviewType;
    inputs->screenCaptureSwitch()->click();
    EXPECT_FALSE(m.settings().screenCaptureEnabled());
    changeSettings(m, [](Settings &s) { s.interviewType = u"Coding interview"_qs; });
    ASSERT_TRUE(m.settings().screenCaptureEnabled());
    EXPECT_TRUE(inputs->screenCaptureSwitch()->isChecked());
    changeSettings(m, [&type](Settings &s) { s.interviewType = type; });
    EXPECT_FALSE(inputs->screenCaptureSwitch()->isChecked());
    // This click turns capture back on for the original type.
    inputs->screenCaptureSwitch()->click();

    // The screenshot waits while paused or while one is being taken.
    m.setTakingScreenshot(true);
    EXPECT_FALSE(inputs->screenshotButton()->isEnabled());
    m.setTakingScreenshot(false);
    EXPECT_TRUE(inputs->screenshotButton()->isEnabled());
    inputs->screenshotButton()->click();
    EXPECT_TRUE(inputs->isVisible()); // it stays open

    // Only pages this desktop has can be opened.
    EXPECT_FALSE(inputs->dictationButton()->isEnabled());
    EXPECT_FALSE(inputs->screenAccessButton()->isEnabled());
    ASSERT_TRUE(inputs->soundButton()->isEnabled());
    inputs->soundButton()->click();
    EXPECT_EQ(opener->opened, QList<SettingsPane> {SettingsPane::sound});

    // Done closes the popover without changing the settings.
    const Settings before = m.settings();
    inputs->doneButton()->click();
    EXPECT_FALSE(inputs->isVisible());
    EXPECT_FALSE(v.state().showInputs);
    EXPECT_EQ(m.settings(), before);

    // Dismissing by a click outside clears the flag too.
    v.inputsButton()->click();
    // Hiding the popover directly stands in for a click outside, and it must also clear
    // showInputs.
    inputs->hide();
    EXPECT_FALSE(v.state().showInputs);

    run(m.togglePause());
    EXPECT_FALSE(inputs->screenshotButton()->isEnabled());
}

} // namespace interview_panel_view_test
