#pragma once

#include <QString>

#include <optional>

namespace brivane {

// The text read from a resume file, ready for review.
struct ImportedResume {
    // The file name without its extension, at most 160 characters.
    QString title;
    // Line breaks as "\n", trimmed, 1 to 50,000 scalars.
    QString text;
    // A hint to show beside the text; absent when there is nothing to say.
    std::optional<QString> warning;

    bool operator==(const ImportedResume &) const = default;
};

} // namespace brivane
