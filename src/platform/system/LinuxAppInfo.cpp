/*
 * Reports the application's identity from the build configuration, and the running system's name
 * and CPU architecture from Qt's system information.
 */
#include "platform/system/LinuxAppInfo.h"

#include "core/foundation/BuildConfig.h"

#include <QSysInfo>

namespace brivane {

QString LinuxAppInfo::bundleId() const { return BuildConfig::bundleId(); }
QString LinuxAppInfo::version() const { return BuildConfig::version(); }
QString LinuxAppInfo::build() const { return BuildConfig::buildNumber(); }
// A readable product name of the operating system, not a bare kernel identifier.
QString LinuxAppInfo::operatingSystem() const { return QSysInfo::prettyProductName(); }
QString LinuxAppInfo::architecture() const { return QSysInfo::currentCpuArchitecture(); }

} // namespace brivane
