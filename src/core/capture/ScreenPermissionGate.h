#pragma once

namespace brivane {

// Turns the screen-capture permission preflight into the session's next step: load the
// capture sources, ask for access once, send the user to the settings, or ask for a
// restart after capture itself was rejected for this running copy.
struct ScreenPermissionGate {
    enum class Action { loadSources, requestAccess, openSettings, restart };

    // Access has been requested once in this run of the application.
    bool requested = false;
    // A capture was rejected although the preflight said yes; lasts until quit.
    bool rejectedByCapture = false;

    // `requestAccess` comes at most once per run, and only for a check the user started.
    [[nodiscard]] Action action(bool preflightGranted, bool userInitiated);
    void captureRejected() { rejectedByCapture = true; }

    bool operator==(const ScreenPermissionGate &) const = default;
};

} // namespace brivane
