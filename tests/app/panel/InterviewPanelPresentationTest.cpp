/*
 * Tests the interview panel's pure presentation helpers, which are static functions on
 * InterviewPanelPresentation, and the small InterviewPanelState value type, without building any
 * widget. Most tests hold a table of inputs with the expected output and loop over it, streaming
 * the inputs into the failure message so the failing row can be identified. The helpers turn
 * session flags, times, levels and settings into the panel's texts, symbols, visibility decisions
 * and column keys. The state tests call the popover and back-to-live methods in order and check
 * the flags and jump counters those calls leave behind.
 */
#include "app/panel/InterviewPanelPresentation.h"
#include "app/panel/InterviewPanelState.h"
#include "core/model/Settings.h"

#include <cmath>

#include <gtest/gtest.h>

using namespace brivane;

namespace interview_panel_presentation_test {

using P = InterviewPanelPresentation;
using Column = InterviewPanelState::Column;

// The table checks six combinations: with no pause, any one of demo, microphone or meeting makes
// the dot green and none leaves it grey, while pausing turns it off even with the demo or both
// inputs present.
TEST(InterviewPanelPresentation, StatusDotIsGreenOnlyWhileRunningWithAnInputOrTheDemo)
{
    // Each field is one argument of statusDotGreen in the same order, plus the expected answer.
    struct Case {
        bool paused, demo, microphone, meeting, green;
    };
    const Case cases[] = {
        {false, false, false, false, false}, {false, false, true, false, true}, {false, false, false, true, true},
        {false, true, false, false, true}, {true, true, false, false, false}, // a paused demo
        {true, false, true, true, false}, // paused with both inputs connected
    };
    for (const Case &c : cases)
        EXPECT_EQ(P::statusDotGreen(c.paused, c.demo, c.microphone, c.meeting), c.green)
            << c.paused << c.demo << c.microphone << c.meeting;
}

TEST(InterviewPanelPresentation, ClockShowsWholeMinutesAndSeconds)
{
    // Elapsed seconds are truncated, not rounded: 59.99 gives 00:59, and 3725 s is 62 min 5 s,
    // shown as 62:05 because minutes do not roll into hours. Negative and NaN times both show
    // 00:00.
    const std::pair<double, const char *> cases[]
        = {{0, "00:00"}, {59.99, "00:59"}, {3725, "62:05"}, {-4, "00:00"}, {std::nan(""), "00:00"}};
    for (const auto &[elapsed, text] : cases)
        EXPECT_EQ(P::clockText(elapsed), QString::fromUtf8(text)) << elapsed;
}

TEST(InterviewPanelPresentation, InputTextIsTheHealthLabelWhenConnectedElseTheStatus)
{
    // `waiting` is connected at second 10 but has heard nothing yet; `heard` is a copy whose last
    // signal is at second 20.
    InputSignalHealth waiting;
    waiting.connect(10);
    InputSignalHealth heard = waiting;
    heard.lastSignal = 20;
    struct Case {
        InputSignalHealth health;
        double elapsed;
        const char *text;
    };
    // The first row has never connected, so the status passed in is shown as it is. For `heard` at
    // elapsed 50 the gap is exactly 30 s and still counts as receiving. At 50.5 the gap is 30.5 s,
    // which shows as "quiet for 30s".
    const Case cases[] = {
        {InputSignalHealth {}, 50, "Waiting for microphone"},
        {waiting, 50, "Connected · waiting for sound"},
        {heard, 50, "Receiving sound"}, // exactly 30 s after the last signal
        {heard, 50.5, "Connected · quiet for 30s"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(P::inputText(c.health, u"Waiting for microphone"_qs, c.elapsed), QString::fromUtf8(c.text))
            << c.elapsed;
}

TEST(InterviewPanelPresentation, SessionStatesDecideRowsBannerAndButtons)
{
    // The status row needs both flags false. The permission banner needs a false flag and a
    // non-empty help text, so a null QString hides it. The inputs button shows only for false.
    EXPECT_TRUE(P::showsStatusRow(false, false));
    EXPECT_FALSE(P::showsStatusRow(true, false));
    EXPECT_FALSE(P::showsStatusRow(false, true));
    EXPECT_TRUE(P::showsPermissionBanner(false, u"help"_qs));
    EXPECT_FALSE(P::showsPermissionBanner(true, u"help"_qs));
    EXPECT_FALSE(P::showsPermissionBanner(false, QString()));
    EXPECT_TRUE(P::showsInputsButton(false));
    EXPECT_FALSE(P::showsInputsButton(true));

    // The manual screenshot: off in a demo, while paused and while one is being taken.
    for (int bits = 0; bits < 8; ++bits)
        EXPECT_EQ(P::screenshotEnabled(bits & 1, bits & 2, bits & 4), bits == 0) << bits;
}

// The key order is always live, quick, insights. "quick" appears in every row. "insights" is
// dropped either by hideInsights or by InsightMode::off, while onDemand keeps it like automatic.
TEST(InterviewPanelPresentation, ColumnsFollowTheHiddenFlagsAndTheInsightMode)
{
    struct Case {
        bool hideConversation, hideInsights;
        InsightMode mode;
        QStringList keys;
    };
    const Case cases[] = {
        {false, false, InsightMode::automatic, {u"live"_qs, u"quick"_qs, u"insights"_qs}},
        {false, false, InsightMode::off, {u"live"_qs, u"quick"_qs}},
        {false, false, InsightMode::onDemand, {u"live"_qs, u"quick"_qs, u"insights"_qs}},
        {true, false, InsightMode::automatic, {u"quick"_qs, u"insights"_qs}},
        {false, true, InsightMode::automatic, {u"live"_qs, u"quick"_qs}},
        {true, true, InsightMode::automatic, {u"quick"_qs}},
        {true, false, InsightMode::off, {u"quick"_qs}},
    };
    for (const Case &c : cases) {
        // Each row starts from a default state and sets only the two hide flags, so any other
        // field that affects the keys keeps its default.
        InterviewPanelState state;
        state.hideConversation = c.hideConversation;
        state.hideInsights = c.hideInsights;
        EXPECT_EQ(P::columnKeys(state, c.mode), c.keys) << c.hideConversation << c.hideInsights;
    }
    // A mode never stored reads as off.
    EXPECT_EQ(P::columnKeys({}, Settings {}.insightMode()), (QStringList {u"live"_qs, u"quick"_qs}));
}

// These strings are compared exactly, so changing the wording here also changes what the view
// tests expect for tooltips, titles and symbols.
TEST(InterviewPanelPresentation, ToolbarTextsAndCommandTitles)
{
    EXPECT_EQ(P::onTopSymbol(true), u"pin.fill"_qs);
    EXPECT_EQ(P::onTopSymbol(false), u"pin"_qs);
    EXPECT_EQ(P::onTopHelp(true), u"Stop keeping the interview window on top"_qs);
    EXPECT_EQ(P::onTopHelp(false), u"Keep the interview window on top"_qs);
    EXPECT_EQ(P::screenHelp(true), u"Turn off screen capture; audio continues"_qs);
    EXPECT_EQ(P::screenHelp(false), u"Turn on screen capture"_qs);
    EXPECT_EQ(P::pauseTitle(true), u"Resume"_qs);
    EXPECT_EQ(P::pauseSymbol(true), u"play"_qs);
    EXPECT_EQ(P::pauseTitle(false), u"Pause"_qs);
    EXPECT_EQ(P::pauseSymbol(false), u"pause"_qs);
    // Two spaces before the shortcut of the matching global hot key.
    EXPECT_EQ(P::answerNowTitle, u"Answer now  Alt+Space"_qs);
    EXPECT_EQ(P::screenshotOnceTitle, u"Screenshot once  Alt+Shift+Space"_qs);
    EXPECT_EQ(P::deeperLookTitle, u"Deeper look  Alt+Super+Space"_qs);
    EXPECT_EQ(P::answerNowTrigger, u"User requested a prompt"_qs);
}

// An available shortcut leaves the title unchanged. An unavailable one splits the title at the two
// spaces into the name, a newline, and the shortcut followed by " unavailable". A title without a
// shortcut is unchanged in both cases.
TEST(InterviewPanelPresentation, CommandTitleMarksAShortcutTheDesktopKeeps)
{
    struct Case {
        QString title;
        bool available;
        QString shown;
    };
    const Case cases[] = {
        {P::answerNowTitle, true, u"Answer now  Alt+Space"_qs},
        {P::answerNowTitle, false, u"Answer now\nAlt+Space unavailable"_qs},
        {P::screenshotOnceTitle, false, u"Screenshot once\nAlt+Shift+Space unavailable"_qs},
        {P::deeperLookTitle, false, u"Deeper look\nAlt+Super+Space unavailable"_qs},
        {u"Export this session…"_qs, false, u"Export this session…"_qs},
    };
    for (const Case &c : cases)
        EXPECT_EQ(P::commandTitle(c.title, c.available), c.shown) << c.title.toStdString();
}

// The fill is the level scaled to a 32-unit track: 0.425 gives 13.6. The spoken percent truncates
// 42.5 to 42.
TEST(InterviewPanelPresentation, LevelMeterFillAndSpokenLabel)
{
    struct Case {
        const char *label;
        float level;
        double fill;
        const char *spoken;
    };
    const Case cases[] = {
        {"You", 0, 0, "You audio level 0 percent"},
        {"You", 0.425f, 0.425f * 32, "You audio level 42 percent"},
        {"System", 1, 32, "System audio level 100 percent"},
    };
    for (const Case &c : cases) {
        // EXPECT_DOUBLE_EQ is used because the fill is computed from a float level scaled by 32,
        // not a round number.
        EXPECT_DOUBLE_EQ(P::levelFill(c.level), c.fill) << c.level;
        EXPECT_EQ(P::levelAccessibleName(QString::fromUtf8(c.label), c.level), QString::fromUtf8(c.spoken));
    }
    // Out of range or not a number: the fill stays inside the track.
    EXPECT_EQ(P::levelFill(-0.5f), 0);
    // A level of 2 is clamped to the full track of 32, while -0.5 and NaN are clamped to the empty
    // track.
    EXPECT_EQ(P::levelFill(2), 32);
    EXPECT_EQ(P::levelFill(std::nanf("")), 0);
}

// pressSettings toggles the popover, and every opening resets showDisplay so the menu face comes
// first. closeSettings clears only showSettings, so showDisplay stays true until the next press.
TEST(InterviewPanelState, SettingsPopoverAlwaysOpensOnTheMenu)
{
    InterviewPanelState state;
    state.pressSettings();
    EXPECT_TRUE(state.showSettings);
    EXPECT_FALSE(state.showDisplay);
    state.openDisplaySettings();
    EXPECT_TRUE(state.showDisplay);
    state.closeSettings(); // "Done"
    EXPECT_FALSE(state.showSettings);
    EXPECT_TRUE(state.showDisplay); // until the button is pressed again
    state.pressSettings();
    EXPECT_TRUE(state.showSettings);
    EXPECT_FALSE(state.showDisplay);
    state.pressSettings();
    EXPECT_FALSE(state.showSettings);
}

// reportFollow changes only the named column's follow flag. Each backToLive call adds one to that
// column's jump counter, so two presses give 2, and the other column's counter stays at 0.
TEST(InterviewPanelState, BackToLiveRaisesOnlyItsColumnsToken)
{
    InterviewPanelState state;
    state.reportFollow(Column::prompts, false);
    EXPECT_TRUE(state.conversationFollows);
    EXPECT_FALSE(state.promptsFollow);
    state.backToLive(Column::prompts);
    state.backToLive(Column::prompts);
    EXPECT_EQ(state.promptsJump, 2);
    EXPECT_EQ(state.conversationJump, 0);
    state.backToLive(Column::conversation);
    EXPECT_EQ(state.conversationJump, 1);
    EXPECT_EQ(state.promptsJump, 2);
    // Every view starts over.
    EXPECT_EQ(InterviewPanelState {}, (InterviewPanelState {true, true, 0, 0, false, false, false, false, false}));
}

} // namespace interview_panel_presentation_test
