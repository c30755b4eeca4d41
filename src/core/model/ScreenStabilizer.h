#pragma once

#include <QByteArray>

#include <optional>

namespace brivane {

// Decides when a changed screen has settled enough to be read, so that scrolling or
// typing does not cause a read on every frame. Fed a small grayscale thumbnail (one byte
// per pixel) as the signature and the system uptime as the time.
class ScreenStabilizer
{
public:
    // True once after a change: when the screen has been quiet for 0.9 s, or at the
    // latest 4 s after the change began even while it keeps changing.
    bool shouldRead(const QByteArray &signature, double timeSeconds);

    static constexpr double quietSeconds = 0.9;
    static constexpr double longestWaitSeconds = 4.0;

private:
    [[nodiscard]] bool differsFromLast(const QByteArray &signature) const;

    QByteArray m_last;
    double m_lastChange = 0;
    std::optional<double> m_pendingSince;
};

} // namespace brivane
