/*
 * Turns the raw argument list into flags by exact string match at any position.
 */
#include "app/shell/AppArguments.h"

namespace brivane {

AppArguments AppArguments::parse(const QStringList &arguments)
{
    AppArguments parsed;
    parsed.demo = arguments.contains(QStringLiteral("--demo"));
    parsed.checkSystemAudio = arguments.contains(QStringLiteral("--check-system-audio"));
    // Only the first "--smoke-test" counts. The next argument becomes the directory even if it is
    // another flag, so "--smoke-test --demo" sets the directory to "--demo".
    const qsizetype smokeTest = arguments.indexOf(QStringLiteral("--smoke-test"));
    if (smokeTest >= 0) {
        parsed.smokeTest = true;
        // A trailing "--smoke-test" sets the flag but leaves the directory empty, so no self-test
        // is started.
        if (smokeTest + 1 < arguments.size()) {
            parsed.smokeTestDirectory = arguments.at(smokeTest + 1);
        }
    }
    return parsed;
}

} // namespace brivane
