#pragma once

#include <QString>

namespace brivane {

// The plain error of the storage code and of many other parts: its text is what the user sees.
struct AppError {
    QString message;

    [[nodiscard]] QString description() const { return message; }
    bool operator==(const AppError &) const = default;
};

} // namespace brivane
