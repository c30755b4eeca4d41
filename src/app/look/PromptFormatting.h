#pragma once

#include "app/look/StyledText.h"

#include <QString>

namespace brivane {

// Answer texts with a light Markdown flavour (headings, bullet and numbered lists, quotes,
// inline emphasis and code, fenced code blocks) as styled text for the panels.
class PromptFormatting
{
public:
    // `defaultBold`: every text line is bold. `bullet`: the text is one list item, so its
    // first text line gets a "•" unless it has a marker of its own. Never fails.
    [[nodiscard]] static StyledText render(const QString &text, double size, bool defaultBold, bool bullet);

    // The body of one titled answer section; the caller shows the title itself. A "code"
    // section without fences is one code block, Python when the title says so.
    [[nodiscard]] static StyledText section(
        const QString &content, const QString &kind, const QString &title, double size);

    // Whether a text holds a fence line (three backticks or tildes after optional white space).
    [[nodiscard]] static bool containsFence(const QString &text);

    // One line's inline Markdown, bold when `bold`.
    [[nodiscard]] static StyledText inlineText(const QString &text, double size, bool bold);
};

} // namespace brivane
