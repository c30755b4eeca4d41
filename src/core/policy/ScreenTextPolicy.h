#pragma once

#include <QString>

#include <optional>

namespace brivane {

// Pure rules about recognised screen text: its canonical form, window chrome, code-like
// text, why a screen picture should go with it, and whether it bears on a question.
class ScreenTextPolicy
{
public:
    ScreenTextPolicy() = delete;

    // White space collapsed per line; clock and window-control lines dropped.
    [[nodiscard]] static QString normalized(const QString &text);
    // A clock or a meeting/browser control label.
    [[nodiscard]] static bool isChrome(const QString &line);
    [[nodiscard]] static bool hasCodeStructure(const QString &text);
    // Why a screen picture should accompany the text; none when the text says enough.
    [[nodiscard]] static std::optional<QString> imageReason(const QString &text, bool uncertain, bool manual);
    // Whether screen text bears on the question.
    [[nodiscard]] static bool relevant(const QString &question, const QString &text);
};

} // namespace brivane
