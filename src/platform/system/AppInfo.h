#pragma once

#include <QString>

namespace brivane {

// What the running program knows about itself and the machine, for environment
// records and exports.
class AppInfo
{
public:
    virtual ~AppInfo() = default;

    [[nodiscard]] virtual QString bundleId() const = 0;
    [[nodiscard]] virtual QString version() const = 0;
    [[nodiscard]] virtual QString build() const = 0;
    // The operating system's display name.
    [[nodiscard]] virtual QString operatingSystem() const = 0;
    // The real CPU architecture ("x86_64", "arm64", …).
    [[nodiscard]] virtual QString architecture() const = 0;
};

} // namespace brivane
