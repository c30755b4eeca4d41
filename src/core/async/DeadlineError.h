#pragma once

#include <QString>

namespace brivane {

// A step that did not finish within its time limit. The label names the step.
struct DeadlineError {
    QString label;

    static DeadlineError timedOut(QString label) { return DeadlineError{std::move(label)}; }

    [[nodiscard]] QString description() const
    {
        return label
            + QStringLiteral(" did not respond in time. Check the system permission dialog or the system settings, "
                             "then retry.");
    }
    bool operator==(const DeadlineError &) const = default;
};

} // namespace brivane
