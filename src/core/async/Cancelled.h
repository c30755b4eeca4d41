#pragma once

#include <QString>

namespace brivane {

// The error of an operation whose caller cancelled it. Every cancellable operation of the
// program ends with this value, so callers can tell a cancellation from a failure.
struct Cancelled {
    [[nodiscard]] QString description() const { return QStringLiteral("Cancelled."); }
    bool operator==(const Cancelled &) const = default;
};

} // namespace brivane
