#pragma once

#include <QDateTime>
#include <QString>

namespace brivane {

// The state of the user-started check of screen access and capture sources, with the
// message and icon the workspace window shows for it.
class ScreenAccessCheck
{
public:
    enum class State { ready, idle, checking, failed, cancelled };

    // No check has run.
    ScreenAccessCheck() = default;

    // Access works: that many displays can be captured, checked at that time.
    [[nodiscard]] static ScreenAccessCheck ready(int displays, QDateTime checkedAt);
    [[nodiscard]] static ScreenAccessCheck idle() { return {}; }
    [[nodiscard]] static ScreenAccessCheck checking() { return ScreenAccessCheck(State::checking); }
    [[nodiscard]] static ScreenAccessCheck failed() { return ScreenAccessCheck(State::failed); }
    [[nodiscard]] static ScreenAccessCheck cancelled() { return ScreenAccessCheck(State::cancelled); }

    [[nodiscard]] State state() const { return m_state; }
    // Only for `ready`.
    [[nodiscard]] int displays() const { return m_displays; }
    [[nodiscard]] const QDateTime &checkedAt() const { return m_checkedAt; }

    [[nodiscard]] QString message() const;
    // A symbol name of the bundled icon set.
    [[nodiscard]] QString icon() const;

    bool operator==(const ScreenAccessCheck &) const = default;

private:
    explicit ScreenAccessCheck(State state)
        : m_state(state)
    { }

    State m_state = State::idle;
    int m_displays = 0;
    QDateTime m_checkedAt;
};

} // namespace brivane
