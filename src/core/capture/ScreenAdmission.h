#pragma once

#include <QString>

#include <optional>

namespace brivane {

// Decides for each new screen observation whether it enters the context as new screen
// evidence and whether it makes the shown answer obsolete. A screen that scrolled a
// little or redraws the same text is not admitted; a new task, a changed diagram or a
// manual read is, and replaces the answer.
struct ScreenAdmission {
    struct Decision {
        bool admitted = false;
        bool invalidatesAnswer = false;

        bool operator==(const Decision &) const = default;
    };

    // Texts that share this much of their words are the same screen.
    static constexpr double sameScreenOverlap = 0.75;

    // The normalised text of the last admitted observation.
    QString previous;
    // The visual identity of the last admitted observation.
    std::optional<QString> visualIdentity;

    // `visualReason` is the reason of the observation's picture; none without one.
    [[nodiscard]] Decision receive(const QString &text, const std::optional<QString> &visualIdentity,
        const std::optional<QString> &visualReason, bool manual);

    bool operator==(const ScreenAdmission &) const = default;
};

} // namespace brivane
