// The manual screen read: one screenshot on the user's request, read on this machine and
// handed to the prompt pipeline as screen evidence the user asked for.

#include "app/session/SessionModel.h"

#include "core/model/ConversationLanguage.h"

namespace brivane {

namespace {

// The error shown when sources are available but no capture content is cached.
const QString noScreenText = QStringLiteral("No screen is available. Check Screen access in Inputs.");

} // namespace

QCoro::Task<void> SessionModel::refreshScreen()
{
    // A read is ignored while the session is inactive, paused or a demo, or while another
    // screenshot is in flight.
    if (!m_active || m_paused || m_demo || m_takingScreenshot)
        co_return;
    // After each await, self is checked, because the model may be destroyed while the coroutine is
    // suspended.
    const QPointer<SessionModel> self(this);
    setTakingScreenshot(true);
    // The epoch and the settings are taken before any await, so unchanged() can compare against
    // them afterwards.
    const QUuid epoch = m_gate.epoch();
    const Settings remembered = conversationSettings();
    setScreenStatus(QStringLiteral("Taking one screenshot…"));
    // The same session, and context settings an answer to this read may still use.
    const auto unchanged = [this, &epoch, &remembered] {
        return guard(epoch) && conversationSettings().matchesContextSettings(remembered);
    };

    std::optional<ScreenObservation> observation;
    std::optional<QString> failure;
    // An injected capture replaces both source loading and the on-device capture.
    if (m_manualScreenCapture) {
        auto capturing = m_manualScreenCapture();
        auto captured = co_await std::move(capturing);
        if (!self)
            co_return;
        if (captured)
            observation = std::move(*captured);
        else
            failure = captured.error().description();
    } else {
        // Sources are loaded only when none are cached, as a user-started load with no setup id or
        // cancel token.
        if (!m_content) {
            auto loading = loadSources(std::nullopt, true, {});
            auto loaded = co_await std::move(loading);
            if (!self)
                co_return;
            if (!loaded)
                failure = loaded.error().description();
        }
        if (!failure) {
            // If the session or the context settings changed during loading, the read ends quietly
            // without a status.
            if (!unchanged()) {
                setTakingScreenshot(false);
                co_return;
            }
            if (!m_content) {
                failure = noScreenText;
            } else {
                auto capturing = m_screen->captureOnce(
                    *m_content, ocrLocale(m_settings.conversationLanguage()), m_settings.screenImages());
                auto captured = co_await std::move(capturing);
                if (!self)
                    co_return;
                if (captured)
                    observation = std::move(*captured);
                else
                    failure = captured.error().description();
            }
        }
    }

    if (failure) {
        // A failure is shown only if the session epoch is still the same; a stale failure is
        // dropped.
        if (guard(epoch)) {
            setScreenStatus(QStringLiteral("Screenshot failed"));
            setErrorMessage(*failure);
        }
    } else if (unchanged()) {
        // A capture that yields no observation is reported as empty, not as a failure.
        if (!observation) {
            setScreenStatus(QStringLiteral("Screenshot contained no readable content"));
        } else {
            setScreenStatus(m_settings.screenCaptureEnabled()
                    ? QStringLiteral("Screenshot captured · automatic setting unchanged")
                    : QStringLiteral("Screenshot captured once · screen capture remains off"));
            debug(QStringLiteral("Manual screenshot"), QStringLiteral("Captured once"), [&observation] {
                return observation->image ? observation->image->metadata() : QStringLiteral("Local OCR only");
            });
            // The observation is handed to the prompt pipeline as evidence the user asked for.
            requestHint(QStringLiteral("User requested screen reading"), observation);
        }
    }
    // Reached also when unchanged() rejects a finished capture, so the flag never stays set on a
    // live model.
    setTakingScreenshot(false);
}

} // namespace brivane
