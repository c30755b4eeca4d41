/*
 * Linux implementation of the application-information interface; each accessor is defined in the
 * matching source file and answers from build settings or Qt.
 */
#pragma once

#include "platform/system/AppInfo.h"

namespace brivane {

class LinuxAppInfo final : public AppInfo
{
public:
    [[nodiscard]] QString bundleId() const override;
    [[nodiscard]] QString version() const override;
    [[nodiscard]] QString build() const override;
    [[nodiscard]] QString operatingSystem() const override;
    [[nodiscard]] QString architecture() const override;
};

} // namespace brivane
