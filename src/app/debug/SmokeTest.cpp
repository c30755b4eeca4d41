/*
 * Runs the self-test as a fixed chain of coroutine stages that share one Run through a shared_ptr,
 * so its state outlives every suspension. Each stage changes the session or lays a synthetic
 * screen over a window, waits through pause, then renders the workspace, panel or debug window to
 * PNG; renderWindow also stores that screen's LayoutCheck faults under its file name. Stages
 * record flags in Findings, and later stages depend on earlier ones: makeReport reads the three
 * answer results from renderAnswers and the panel pointer set by checkWindows. perform stops at
 * the first failed Step, and run then writes the error file, ends the session and asks the
 * application to quit.
 */
#include "app/debug/SmokeTest.h"

#include "app/account/CloudAccount.h"
#include "app/capture/AudioCapture.h"
#include "app/debug/DebugPanelController.h"
#include "app/debug/LayoutCheck.h"
#include "app/debug/SmokeTestScreens.h"
#include "app/insights/InsightCoordinator.h"
#include "app/panel/StreamFormatting.h"
#include "app/preparation/PreparationStore.h"
#include "app/session/SessionModel.h"
#include "core/async/CancelToken.h"
#include "core/async/Sleep.h"
#include "core/journal/ReviewEvent.h"
#include "core/journal/ReviewState.h"
#include "core/journal/SessionReview.h"
#include "platform/screen/X11ScreenSource.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLayout>
#include <QPixmap>

#include <chrono>
#include <memory>

namespace brivane {

namespace {

using namespace std::chrono_literals;
using Step = std::expected<void, AppError>;

// The object name marks the overlay, so the next placeContent can find and delete the previous one
// among the window's direct children.
const QString contentName = QStringLiteral("smokeTestContent");

// Keeps the content the run placed over a window at the window's size.
class ContentFitter final : public QObject
{
public:
    // Parented to the content, so the fitter is deleted along with the overlay it resizes.
    ContentFitter(QWidget *window, QWidget *content)
        : QObject(content)
        , m_content(content)
    {
        // The filter goes on the window, not the content, because it is the window's resize that
        // the overlay must follow.
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // rect() starts at 0,0 in the window's own coordinates, which is the frame a child's
        // geometry uses, so the overlay covers the window exactly.
        if (event->type() == QEvent::Resize)
            m_content->setGeometry(static_cast<QWidget *>(watched)->rect());
        // Returns the base result, so the window still handles its own resize event after the
        // overlay is fitted.
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_content;
};

// Replaces what the window shows by `content`, laid over the window's own content (which
// stays as it is underneath) so that any window can take it.
void placeContent(QWidget *window, QWidget *content)
{
    // findChild gives null when there is no earlier overlay, and deleting null does nothing.
    // Otherwise the old overlay and its fitter go before the new one is placed.
    delete window->findChild<QWidget *>(contentName, Qt::FindDirectChildrenOnly);
    content->setObjectName(contentName);
    content->setParent(window);
    // Filling the background keeps the window's own content underneath from showing through the
    // overlay.
    content->setAutoFillBackground(true);
    // Sets the starting size here; from then on the fitter keeps it matched to the window.
    content->setGeometry(window->rect());
    new ContentFitter(window, content);
    // raise stacks the overlay above its siblings, which include the window's own content.
    content->raise();
    content->show();
}

// Every wait of the run: on the continuous clock; a cancelled wait fails the run.
QCoro::Task<Step> pause(std::chrono::milliseconds delay, CancelToken cancel)
{
    // A failed sleep becomes an AppError carrying its description. The stage returns it, which
    // ends the run and fills the error file.
    auto sleeping = sleepFor(delay, cancel, SteadyClock::continuous());
    const auto slept = co_await std::move(sleeping);
    if (!slept)
        co_return std::unexpected(AppError {slept.error().description()});
    co_return Step {};
}

// Truncate replaces any existing file. A short write counts as a failure just as a failed open
// does.
std::expected<void, AppError> writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        return std::unexpected(
            AppError {QStringLiteral("Could not write %1: %2").arg(QFileInfo(path).fileName(), file.errorString())});
    }
    // close flushes buffered data, so its error is checked separately. A write that seemed to
    // succeed can still fail here.
    file.close();
    if (file.error() != QFileDevice::NoError)
        return std::unexpected(AppError {file.errorString()});
    return {};
}

// The settings are copied, changed and written back whole, so every change in the run goes through
// setSettings.
void changeSettings(SessionModel &model, const std::function<void(Settings &)> &change)
{
    Settings settings = model.settings();
    change(settings);
    model.setSettings(settings);
}

// The panel is opaque when it paints a full rectangle: neither see-through nor shaped.
bool panelOpaque(const QWidget &panel)
{
    // An empty region means no mask is set. The verdict needs this to be false, meaning the panel
    // must be see-through or shaped.
    return !panel.testAttribute(Qt::WA_TranslucentBackground) && panel.mask().isEmpty();
}

QSize frameSize(const QWidget &window)
{
    // geometry() leaves out the window frame. The two sizes taken before and after debug opens are
    // compared for interviewSizePreserved.
    return window.geometry().size();
}

// What the stages find, kept until the report is written.
struct Findings {
    // True when screen capture was off just after the interview type was set, before the stage
    // turns it on.
    bool personalScreenDefault = false;
    // Whether each synthetic answer shows whole: section-only, spoken, code.
    QList<bool> visible;
    // Taken after the answers are rendered, before debug is enabled, and compared with
    // sizeWithDebug in the report.
    QSize sizeBeforeDebug;
    QSize sizeWithDebug;
    bool separateDebug = false;
    bool normalByDefault = false;
    bool screenEnabled = false;
    bool screenDisabled = false;
    bool pinEnabled = false;
    bool pinDisabled = false;
    bool debugClosed = false;
    bool debugHiddenWhenMinimized = false;
    bool debugRestored = false;
};

// Held by shared_ptr so every stage coroutine can keep it alive across its waits.
struct Run {
    SmokeTest::Targets targets;
    QDir directory;
    bool checkSystemAudio = false;
    // Handed to every pause in the run.
    CancelToken cancel;
    // What the layout check found on each screen rendered, by file name.
    QJsonObject layout;
    Findings found;
    // The interview panel as the window checks found it; the report reads it too.
    QWidget *panel = nullptr;

    [[nodiscard]] QString path(const QString &name) const { return directory.filePath(name); }
    // Every stage reaches the session through here, so targets.model must be set.
    [[nodiscard]] SessionModel &model() const { return *targets.model; }
};

// Renders a screen and notes what the layout check finds on it as it is drawn.
Step renderWindow(QWidget *window, Run &run, const QString &name)
{
    // The grab comes first, so the layout check then runs on the same layout that was rendered.
    if (window == nullptr)
        return std::unexpected(AppError {SmokeTest::renderFailure});
    if (const Step step = SmokeTest::render(window, run.path(name)); !step)
        return step;
    // The faults at the current size and at the minimum size are joined under one key. Rendering
    // the same name again replaces its entry.
    run.layout.insert(
        name, QJsonArray::fromStringList(LayoutCheck::problems(window) + LayoutCheck::problemsAtMinimumSize(window)));
    return {};
}

std::expected<void, AppError> writeLayout(const Run &run)
{
    // Writes the whole layout object gathered so far and replaces the file. renderHistory calls it
    // again to add the later screens.
    return writeFile(run.path(SmokeTest::layoutFile), QJsonDocument(run.layout).toJson(QJsonDocument::Indented));
}

std::expected<void, AppError> writeReport(const Run &run, const QJsonObject &report)
{
    // The report is written first; if it fails, the layout file is not written by this call.
    if (const Step step = writeFile(run.path(SmokeTest::reportFile), QJsonDocument(report).toJson(QJsonDocument::Indented));
        !step)
        return step;
    return writeLayout(run);
}

// The system-audio probe: two 3-second captures of system audio through a capture of its
// own, each counted from zero. Adds its four entries and returns whether both passed.
QCoro::Task<std::expected<bool, AppError>> probeSystemAudio(std::shared_ptr<Run> run, QJsonObject *report)
{
    // A capture separate from the session's. The packet counter lives in a shared_ptr so the
    // copied lambda keeps it alive.
    AudioCapture capture;
    auto packets = std::make_shared<qint64>(0);
    // Only buffers tagged as the interviewer are counted.
    capture.onAudio = [packets](Speaker speaker, const AudioBuffer &) {
        if (speaker == Speaker::interviewer)
            ++*packets;
    };
    X11ScreenSource screens;
    // The display ids from the shareable content are what both captures are started with.
    auto asking = screens.shareableContent();
    const auto content = co_await std::move(asking);
    if (!content)
        co_return std::unexpected(AppError {content.error().description()});

    bool passed = true;
    // Two passes, each writing to its own report keys. The second pass starts the same capture
    // again after it has been stopped.
    for (const auto &[countKey, passedKey] : {std::pair {u"audioOnlyPackets"_qs, u"audioOnlyCapturePassed"_qs},
             std::pair {u"audioRestartPackets"_qs, u"audioRestartPassed"_qs}}) {
        *packets = 0;
        // A failed start, like a cancelled wait, fails the whole run instead of marking the pass
        // false.
        auto starting = capture.startMeeting(content->displayIds());
        const auto started = co_await std::move(starting);
        if (!started)
            co_return std::unexpected(AppError {started.error().description()});
        auto waiting = pause(3s, run->cancel);
        const Step waited = co_await std::move(waiting);
        if (!waited)
            co_return std::unexpected(waited.error());
        auto stopping = capture.stop();
        const bool confirmed = co_await std::move(stopping);
        const qint64 count = *packets;
        report->insert(countKey, count);
        // A pass needs a confirmed stop and at least one packet. For example, 0 packets with a
        // confirmed stop gives false.
        report->insert(passedKey, confirmed && count > 0);
        passed = passed && confirmed && count > 0;
    }
    co_return passed;
}

QWidget *debugWindow(const SmokeTest::Targets &targets)
{
    // Null when there is no controller, and also when the controller has no panel.
    return targets.debugController ? targets.debugController->debugPanel() : nullptr;
}

bool debugShown(const SmokeTest::Targets &targets)
{
    return debugWindow(targets) != nullptr && debugWindow(targets)->isVisible();
}

// The debug window sits at the panel's window level.
bool debugMatchesPanelLevel(const SmokeTest::Targets &targets)
{
    return targets.debugController && targets.debugController->matchesInterviewLevel();
}

// 1. The output directory.
QCoro::Task<Step> makeDirectory(std::shared_ptr<Run> run)
{
    // mkpath also returns true when the folder already exists, so running again into the same
    // folder works.
    if (!QDir().mkpath(run->directory.absolutePath()))
        co_return std::unexpected(
            AppError {QStringLiteral("Could not create the folder ") + run->directory.absolutePath()});
    auto waiting = pause(500ms, run->cancel);
    const Step waited = co_await std::move(waiting);
    co_return waited;
}

// 2–4. The workspace as launched, then the setup form for a behavioural interview with
// screen capture off, then on; then the account page goes up.
QCoro::Task<Step> renderSetupForm(std::shared_ptr<Run> run)
{
    SessionModel &model = run->model();
    const SmokeTest::Targets &targets = run->targets;
    // The workspace is rendered as launched, before any overlay is placed on it.
    if (const Step step = renderWindow(targets.workspace, *run, u"workspace.png"_qs); !step)
        co_return step;
    changeSettings(model, [](Settings &settings) { settings.interviewType = QStringLiteral("Behavioral"); });
    run->found.personalScreenDefault = !model.settings().screenCaptureEnabled();
    // Parented to the workspace, so the store outlives the overlay, which the next placeContent
    // deletes.
    auto *preparation = new PreparationStore(targets.workspace.data());
    placeContent(targets.workspace, SmokeTestScreens::conversationSetup(model, *preparation));
    {
        // The wait lets the event loop run before the render.
        auto waiting = pause(150ms, run->cancel);
        if (const Step step = co_await std::move(waiting); !step)
            co_return step;
    }

    if (const Step step = renderWindow(targets.workspace, *run, u"prepare-screen-off.png"_qs); !step)
        co_return step;
    // The overlay is not placed again, so this render shows how the setup form responds to the
    // settings change by itself.
    changeSettings(model, [](Settings &settings) { settings.setScreenCaptureEnabled(true); });
    {
        auto waiting = pause(150ms, run->cancel);
        if (const Step step = co_await std::move(waiting); !step)
            co_return step;
    }
    if (const Step step = renderWindow(targets.workspace, *run, u"prepare-screen-on.png"_qs); !step)
        co_return step;
    // Capture is turned off again before later stages. The account page placed here is rendered at
    // the start of the next stage.
    changeSettings(model, [](Settings &settings) { settings.setScreenCaptureEnabled(false); });
    placeContent(targets.workspace, SmokeTestScreens::workspace(model, u"Account"_qs));
    auto waiting = pause(250ms, run->cancel);
    const Step waited = co_await std::move(waiting);
    co_return waited;
}

// 5. The account page, then the offline demo with on-demand insights.
QCoro::Task<Step> renderAccountAndStartDemo(std::shared_ptr<Run> run)
{
    SessionModel &model = run->model();
    // Renders the account overlay placed by the previous stage.
    if (const Step step = renderWindow(run->targets.workspace, *run, u"account.png"_qs); !step)
        co_return step;
    changeSettings(model, [](Settings &settings) { settings.setInsightMode(InsightMode::onDemand); });
    model.startDemo();
    // The verdict later needs at least two transcripts and two prompts in the session by the end
    // of the run.
    auto waiting = pause(12s, run->cancel);
    const Step waited = co_await std::move(waiting);
    co_return waited;
}

// 6–10. The synthetic insight and the three answers, each rendered and checked.
QCoro::Task<Step> renderAnswers(std::shared_ptr<Run> run)
{
    SessionModel &model = run->model();
    const SmokeTest::Targets &targets = run->targets;
    // The synthetic insight is shown first, then the panel is rendered as interview.png.
    model.insights().showEntry(SmokeTest::insightCard());
    {
        auto waiting = pause(100ms, run->cancel);
        if (const Step step = co_await std::move(waiting); !step)
            co_return step;
    }
    if (const Step step = renderWindow(targets.panel, *run, u"interview.png"_qs); !step)
        co_return step;

    struct Answer {
        PromptEntry card;
        std::chrono::milliseconds settle;
        QString file;
        QStringList phrases;
    };
    // The order sets the indices of found.visible: 0 is section-only, 1 is spoken and 2 is code,
    // and makeReport reads them by those indices. The code card settles longer and must show both
    // phrases.
    const QList<Answer> answers = {
        {SmokeTest::sectionOnlyAnswer(), 150ms, u"section-only-answer.png"_qs, {u"your actual contribution"_qs}},
        {SmokeTest::spokenAnswer(), 150ms, u"spoken-answer-with-summary.png"_qs, {u"To me, a good team"_qs}},
        {SmokeTest::codeAnswer(), 200ms, u"expanded-code-answer.png"_qs,
            {u"def update_center"_qs, u"Check an empty cluster"_qs}},
    };
    for (const Answer &answer : answers) {
        // Appends to the session's existing prompts, so the demo's prompts stay and the count
        // grows by one per answer.
        QList<PromptEntry> prompts = model.prompts();
        prompts.append(answer.card);
        model.setPrompts(prompts);
        auto waiting = pause(answer.settle, run->cancel);
        if (const Step step = co_await std::move(waiting); !step)
            co_return step;
        if (const Step step = renderWindow(targets.panel, *run, answer.file); !step)
            co_return step;
        const Settings &settings = model.settings();
        // Checks the card formatted on its own, using the session's current font size and text
        // background opacity.
        run->found.visible.append(
            SmokeTest::answerVisible(answer.card, settings.fontSize, settings.textBackgroundOpacity(), answer.phrases));
    }
    if (!targets.panel)
        co_return std::unexpected(AppError {SmokeTest::renderFailure});
    // The panel size after all three answers, before debug is turned on.
    run->found.sizeBeforeDebug = frameSize(*targets.panel);
    co_return Step {};
}

// Debug on: the debug window docks beside the panel.
QCoro::Task<Step> turnDebugOn(std::shared_ptr<Run> run)
{
    // The stage only enables debug and logs. The debug window's checks come in the next stage,
    // after this wait.
    run->model().setDebugEnabled(true);
    run->model().log(QStringLiteral("Smoke test: debug window enabled; no model request made."));
    auto waiting = pause(400ms, run->cancel);
    const Step waited = co_await std::move(waiting);
    co_return waited;
}

// The window checks with the debug window open: its own window, the panel's size and level,
// screen capture on and off, pinning on and off, then debug closed and reopened.
void checkDebugWindows(Run &run, QWidget &panel)
{
    SessionModel &model = run.model();
    const SmokeTest::Targets &targets = run.targets;
    Findings &found = run.found;
    const auto matches = [&targets] { return debugMatchesPanelLevel(targets); };

    // The debug window must be shown and be the panel's only child window.
    found.separateDebug = debugShown(targets) && DebugPanelController::childWindows(panel).size() == 1;
    found.sizeWithDebug = frameSize(panel);
    // Read before anything is toggled, so it records the panel's default level with debug open.
    found.normalByDefault = !model.alwaysOnTop() && !DebugPanelController::isFloating(panel)
        && DebugPanelController::windowLevel(panel) == DebugPanelController::normalLevel && matches();
    // Kept so that pinDisabled can also require that pinning on and off left the background
    // opacity unchanged.
    const double opacityBefore = model.settings().opacity;
    changeSettings(model, [](Settings &settings) { settings.setScreenCaptureEnabled(true); });
    // Each flag is read right after its toggle, with no wait in between, so it records the state
    // the change leaves at once.
    found.screenEnabled = model.settings().screenCaptureEnabled() && model.active();
    changeSettings(model, [](Settings &settings) { settings.setScreenCaptureEnabled(false); });
    // Turning capture off must keep the session active and leave no latest screen.
    found.screenDisabled = !model.settings().screenCaptureEnabled() && model.active() && model.latestScreen().isEmpty();
    model.setAlwaysOnTop(true);
    found.pinEnabled = DebugPanelController::isFloating(panel)
        && DebugPanelController::windowLevel(panel) == DebugPanelController::floatingLevel && matches();
    model.setAlwaysOnTop(false);
    found.pinDisabled = !DebugPanelController::isFloating(panel)
        && DebugPanelController::windowLevel(panel) == DebugPanelController::normalLevel && matches()
        && model.settings().opacity == opacityBefore;
    // Debug closed must leave the controller in place but the window hidden and no child windows
    // on the panel.
    model.setDebugEnabled(false);
    found.debugClosed
        = targets.debugController && !debugShown(targets) && DebugPanelController::childWindows(panel).isEmpty();
    // Reopened so the minimize and restore checks run with debug enabled.
    model.setDebugEnabled(true);
}

// 11–13. The debug window and the window checks; then the panel minimized, then restored.
QCoro::Task<Step> checkWindows(std::shared_ptr<Run> run)
{
    SessionModel &model = run->model();
    const SmokeTest::Targets &targets = run->targets;
    // A debug window with no layout or an empty layout is skipped without failing the run.
    if (QWidget *debug = debugWindow(targets);
        debug != nullptr && debug->layout() != nullptr && debug->layout()->count() > 0) {
        if (const Step step = renderWindow(debug, *run, u"debug.png"_qs); !step)
            co_return step;
    }
    if (const Step step = renderWindow(targets.panel, *run, u"interview-with-debug.png"_qs); !step)
        co_return step;
    // The panel is dereferenced below, so a panel that is gone fails the run here.
    if (!targets.panel)
        co_return std::unexpected(AppError {SmokeTest::renderFailure});
    QWidget &panel = *targets.panel;
    // The only place run->panel is set. writeReportAndEnd dereferences it, which works because
    // perform stops before that stage if this one fails.
    run->panel = &panel;
    checkDebugWindows(*run, panel);
    panel.showMinimized();
    {
        auto waiting = pause(500ms, run->cancel);
        if (const Step step = co_await std::move(waiting); !step)
            co_return step;
    }

    // Minimizing must hide the debug window while debug stays enabled in the session.
    run->found.debugHiddenWhenMinimized
        = panel.isMinimized() && targets.debugController && !debugShown(targets) && model.debugEnabled();
    panel.showNormal();
    {
        auto waiting = pause(500ms, run->cancel);
        if (const Step step = co_await std::move(waiting); !step)
            co_return step;
    }
    // After showNormal and the wait, the debug window must be shown again.
    run->found.debugRestored = debugShown(targets);
    model.log(QStringLiteral("Smoke test: debug restored after minimizing."));
    co_return Step {};
}

// The report's entries, from what the stages found and the session as it is now.
QJsonObject makeReport(const Run &run, QWidget &panel)
{
    SessionModel &model = run.model();
    const Findings &found = run.found;
    QJsonObject report;
    // at() needs three entries, which renderAnswers adds only when it reaches its end, in the
    // order section, spoken, code.
    report.insert(u"codeAnswerVisible"_qs, found.visible.at(2));
    report.insert(u"spokenAnswerVisible"_qs, found.visible.at(1));
    report.insert(u"sectionAnswerVisible"_qs, found.visible.at(0));
    report.insert(u"personalScreenDefault"_qs, found.personalScreenDefault);
    report.insert(u"screenEnabled"_qs, found.screenEnabled);
    report.insert(u"screenDisabled"_qs, found.screenDisabled);
    report.insert(u"normalByDefault"_qs, found.normalByDefault);
    report.insert(u"pinEnabled"_qs, found.pinEnabled);
    report.insert(u"pinDisabled"_qs, found.pinDisabled);
    report.insert(u"separateDebug"_qs, found.separateDebug);
    report.insert(u"interviewSizePreserved"_qs, found.sizeBeforeDebug == found.sizeWithDebug);
    report.insert(u"debugClosed"_qs, found.debugClosed);
    report.insert(u"debugHiddenWhenMinimized"_qs, found.debugHiddenWhenMinimized);
    report.insert(u"debugRestored"_qs, found.debugRestored);
    report.insert(u"transcripts"_qs, qint64(model.transcripts().size()));
    report.insert(u"prompts"_qs, qint64(model.prompts().size()));
    report.insert(u"panelIsOpaque"_qs, panelOpaque(panel));
    report.insert(u"panelAlpha"_qs, panel.windowOpacity());
    report.insert(u"backgroundOpacity"_qs, model.settings().opacity);
    report.insert(u"fontSize"_qs, model.settings().fontSize);
    // Both entries are written as false whatever the run did.
    report.insert(u"screenCaptureUsed"_qs, false);
    report.insert(u"modelRequestsMade"_qs, false);
    // The verdict reads the fourteen booleans back from this report, together with the session's
    // current state.
    report.insert(u"passed"_qs,
        SmokeTest::verdict(report, model.debugEnabled(), model.debugTrace().entries().size(),
            model.transcripts().size(), model.prompts().size(), panelOpaque(panel),
            DebugPanelController::windowLevel(panel)));
    return report;
}

// 14–15. The report, with the system-audio probe when asked for; then the end of the session.
QCoro::Task<Step> writeReportAndEnd(std::shared_ptr<Run> run)
{
    // run->panel was set by checkWindows. The report is built before the audio probe, so the probe
    // adds its keys to it.
    QJsonObject report = makeReport(*run, *run->panel);
    if (run->checkSystemAudio) {
        auto probing = probeSystemAudio(run, &report);
        const auto probed = co_await std::move(probing);
        if (!probed)
            co_return std::unexpected(probed.error());
        // Overwrites passed with the earlier verdict ANDed with the probe result. The audio keys
        // themselves are not among the verdict's checks.
        report.insert(u"passed"_qs, report.value(u"passed"_qs).toBool() && *probed);
    }
    // The report is written before the session ends, so the session counts in it are from while it
    // was still running.
    if (const Step step = writeReport(*run, report); !step)
        co_return step;
    auto ending = run->model().endSession();
    co_await std::move(ending);
    co_return Step {};
}

// 16–18. History, then the local report of a synthetic conversation.
QCoro::Task<Step> renderHistory(std::shared_ptr<Run> run)
{
    SessionModel &model = run->model();
    const SmokeTest::Targets &targets = run->targets;
    // The session was ended by the previous stage, so history is rendered after that end.
    placeContent(targets.workspace, SmokeTestScreens::workspace(model, u"History"_qs));
    {
        auto waiting = pause(250ms, run->cancel);
        if (const Step step = co_await std::move(waiting); !step)
            co_return step;
    }
    if (const Step step = renderWindow(targets.workspace, *run, u"history.png"_qs); !step)
        co_return step;
    // Called once, so the saved review and the report screen use the same record and the same id.
    const CloudInterview record = SmokeTest::previewRecord();
    const ReviewEvent event(0, 1.0, u"request"_qs, u"interpret"_qs, u"Synthetic request"_qs, u"preview"_qs);
    // The review is saved under the record's id before the local report screen for that record is
    // built.
    model.account().saveLocalReview(ReviewState::local(record.id, SessionReview::local({event}, 0, false)));
    placeContent(targets.workspace, SmokeTestScreens::localReport(model, record));
    {
        auto waiting = pause(250ms, run->cancel);
        if (const Step step = co_await std::move(waiting); !step)
            co_return step;
    }
    if (const Step step = renderWindow(targets.workspace, *run, u"local-report.png"_qs); !step)
        co_return step;
    // The layout check again, now with the last two screens.
    co_return writeLayout(*run);
}

// The stages in order; the first that fails ends the run.
QCoro::Task<Step> perform(std::shared_ptr<Run> run)
{
    using Stage = QCoro::Task<Step> (*)(std::shared_ptr<Run>);
    // The order matters, because later stages use state set by earlier ones: the demo, the debug
    // window and run->panel.
    const Stage stages[] = {makeDirectory, renderSetupForm, renderAccountAndStartDemo, renderAnswers, turnDebugOn,
        checkWindows, writeReportAndEnd, renderHistory};
    for (const Stage stage : stages) {
        auto running = stage(run);
        if (const Step step = co_await std::move(running); !step)
            co_return step;
    }
    co_return Step {};
}

} // namespace

void SmokeTest::start(Targets targets, const QString &directory, bool checkSystemAudio)
{
    // The coroutine runs until its first wait before start returns. The task is not awaited here.
    QCoro::Task<void> running = run(std::move(targets), directory, checkSystemAudio);
    Q_UNUSED(running);
}

QCoro::Task<void> SmokeTest::run(Targets targets, QString directory, bool checkSystemAudio)
{
    // A single Run is shared by reference count across all the stages.
    auto state = std::make_shared<Run>();
    state->targets = std::move(targets);
    // Made absolute now, so output stays in the same folder even if the current directory changes
    // later.
    state->directory = QDir(QFileInfo(directory).absoluteFilePath());
    state->checkSystemAudio = checkSystemAudio;

    auto performing = perform(state);
    const Step outcome = co_await std::move(performing);
    // On success the session has already ended in writeReportAndEnd. On failure it is ended here,
    // after the error file is written.
    if (!outcome) {
        // The error file is best effort: a folder that could not be made takes none.
        [[maybe_unused]] const auto written
            = writeFile(state->path(errorFile), (errorPrefix + outcome.error().description()).toUtf8());
        auto ending = state->model().endSession();
        co_await std::move(ending);
    }
    // terminate is called whether the run passed or failed, but only if it is set.
    if (state->targets.terminate)
        state->targets.terminate();
}

std::expected<void, AppError> SmokeTest::render(QWidget *window, const QString &path)
{
    if (window == nullptr)
        return std::unexpected(AppError {renderFailure});
    // Polishing, activating the layout and delivering pending LayoutRequest events make the grab
    // show the layout as it stands now.
    window->ensurePolished();
    if (QLayout *layout = window->layout())
        layout->activate();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QPixmap pixmap = window->grab();
    if (pixmap.isNull())
        return std::unexpected(AppError {renderFailure});
    QByteArray png;
    QBuffer buffer(&png);
    // The PNG is encoded in memory first, so a failed encode writes nothing. writeFile then
    // replaces any existing file.
    if (!buffer.open(QIODevice::WriteOnly) || !pixmap.save(&buffer, "PNG") || png.isEmpty())
        return std::unexpected(AppError {encodeFailure});
    return writeFile(path, png);
}

bool SmokeTest::answerVisible(
    const PromptEntry &card, double fontSize, double textBackgroundOpacity, const QStringList &phrases)
{
    // The card is formatted alone, as the quick-prompts text would show it, and the plain text is
    // checked.
    const QString text = StreamFormatting::prompts({card}, fontSize, textBackgroundOpacity, std::nullopt).plainText();
    // Any "▸" in the text fails the card, whatever phrases it contains.
    if (text.contains(u'▸'))
        return false;
    // Every phrase must appear. For example, the code card needs both "def update_center" and
    // "Check an empty cluster". An empty list passes.
    return std::all_of(
        phrases.begin(), phrases.end(), [&text](const QString &phrase) { return text.contains(phrase); });
}

bool SmokeTest::verdict(const QJsonObject &report, bool debugEnabled, qsizetype traceEntries, qsizetype transcripts,
    qsizetype prompts, bool panelOpaque, int panelLevel)
{
    // A key missing from the report reads as false through toBool, so that check fails.
    static const QStringList checks = {u"codeAnswerVisible"_qs, u"spokenAnswerVisible"_qs, u"sectionAnswerVisible"_qs,
        u"personalScreenDefault"_qs, u"screenEnabled"_qs, u"screenDisabled"_qs, u"normalByDefault"_qs, u"pinEnabled"_qs,
        u"pinDisabled"_qs, u"separateDebug"_qs, u"interviewSizePreserved"_qs, u"debugClosed"_qs,
        u"debugHiddenWhenMinimized"_qs, u"debugRestored"_qs};
    const bool allChecks = std::all_of(
        checks.begin(), checks.end(), [&report](const QString &key) { return report.value(key).toBool(); });
    // The panel must not be opaque and must sit at the normal level. Debug must still be enabled,
    // with at least one trace entry, two transcripts and two prompts.
    return allChecks && debugEnabled && traceEntries >= 1 && transcripts >= 2 && prompts >= 2 && !panelOpaque
        && panelLevel == DebugPanelController::normalLevel;
}

InsightEntry SmokeTest::insightCard()
{
    // The ids are new on every call.
    return InsightEntry::make(QUuid::createUuid(), QUuid::createUuid(), 0, u"Compare the tradeoffs"_qs,
        u"Build on the approach you chose. Separate the latency objective from the capacity limit, then explain how "
        u"you would validate both under load."_qs,
        {u"Measure queue time separately from processing time."_qs, u"Keep the overload policy explicit."_qs}, {},
        std::nullopt, 12.0);
}

PromptEntry SmokeTest::sectionOnlyAnswer()
{
    // The checked phrase "your actual contribution" sits inside the bracketed placeholder of the
    // answer text.
    return PromptEntry::make(u"Tell me about yourself"_qs, u"Suggested approach"_qs, QString(), {}, {}, std::nullopt,
        QList<AnswerSection> {{u"spoken_answer"_qs, u"Concise introduction"_qs,
            u"I’m a [current role] with experience in [relevant work]. One example is [your actual contribution]."_qs}},
        13.0);
}

PromptEntry SmokeTest::spokenAnswer()
{
    return PromptEntry::make(u"What makes a good team?"_qs, u"Suggested approach"_qs,
        u"A shared goal, clear ownership, trust, and candid communication."_qs,
        {u"Give people clear ownership and room to do their best work."_qs}, {}, std::nullopt,
        QList<AnswerSection> {{u"spoken_answer"_qs, u"Natural answer"_qs,
            u"To me, a good team has a shared goal and enough trust for people to challenge ideas and flag problems "
            u"early. Once a decision is made, the team follows through and learns from the outcome."_qs}},
        14.0);
}

PromptEntry SmokeTest::codeAnswer()
{
    // A fenced Python block joined with newlines, with one empty line after the import.
    const QString code
        = QStringList {u"```python"_qs, u"import numpy as np"_qs, QString(), u"def update_center(points, previous):"_qs,
            u"    # Keep the center for an empty cluster."_qs, u"    if len(points) == 0:"_qs,
            u"        return previous"_qs, u"    return np.mean(points, axis=0)"_qs, u"```"_qs}
              .join(u'\n');
    return PromptEntry::make(u"K-means · centroid update"_qs, u"Suggested approach"_qs,
        u"Recompute each center from its assigned points."_qs, {}, {}, std::nullopt,
        QList<AnswerSection> {{u"code"_qs, u"Python implementation"_qs, code},
            {u"complexity"_qs, u"Complexity"_qs, u"O(n × d) for this update."_qs},
            {u"checks"_qs, u"Checks and caveats"_qs, u"Check an empty cluster and repeated points."_qs}},
        15.0);
}

CloudInterview SmokeTest::previewRecord()
{
    CloudInterview record;
    // Each call makes a new id, so callers that need the same record must keep the returned value.
    record.id = QUuid::createUuid();
    record.title = u"Local report preview"_qs;
    record.interviewed_on = u"2026-10-02"_qs;
    record.import_hash = QString(64, u'a');
    record.content.demo = true;
    record.last_event_seconds = 12.0;
    return record;
}

} // namespace brivane
