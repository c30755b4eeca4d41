#pragma once

#include <QHashFunctions>
#include <QString>

namespace brivane {

// Why a resume file could not be turned into text.
struct ResumeImportError {
    enum class Kind {
        unsupported,
        tooLarge,
        unreadable,
        locked,
        noText,
        tooManyPages,
        tooLong,
        malformedWord,
    };

    Kind kind = Kind::unreadable;

    [[nodiscard]] QString description() const;
    bool operator==(const ResumeImportError &) const = default;
};

[[nodiscard]] inline size_t qHash(ResumeImportError error, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(error.kind), seed);
}

} // namespace brivane
