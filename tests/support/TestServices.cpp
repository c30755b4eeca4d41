/*
 * Reports why a real test service is missing, or an empty text when it is there, and whether a
 * missing service must fail the run.
 */
#include "support/TestServices.h"

#include <QGuiApplication>

namespace brivane::test {

namespace {

QString reason(const char *skipVariable, const char *fallback)
{
    const QString why = qEnvironmentVariable(skipVariable);
    // A non-empty skip variable supplies the reason; otherwise the fallback text is used.
    return why.isEmpty() ? QString::fromLatin1(fallback) : why;
}

} // namespace

QString x11Unavailable()
{
    // X11 counts as present when Qt runs on the xcb platform.
    if (QGuiApplication::platformName() == QStringLiteral("xcb"))
        return {};
    return reason("BRIVANE_TEST_X_SKIP", "no test X server (run through scripts/test)");
}

QString pulseAudioUnavailable()
{
    if (!qEnvironmentVariableIsEmpty("BRIVANE_TEST_PULSE_SERVER"))
        return {};
    return reason("BRIVANE_TEST_PULSE_SKIP", "no test PulseAudio server (run through scripts/test)");
}

QString secretServiceUnavailable()
{
    if (!qEnvironmentVariableIsEmpty("BRIVANE_TEST_SECRET_SERVICE"))
        return {};
    return reason("BRIVANE_TEST_SECRET_SKIP", "no test Secret Service (run through scripts/test)");
}

bool servicesRequired()
{
    const QString ci = qEnvironmentVariable("CI");
    // CI=true or CI=1 requires the services; CI=FALSE, CI=0 or an unset CI does not.
    return !ci.isEmpty() && ci.compare(QStringLiteral("false"), Qt::CaseInsensitive) != 0 && ci != QStringLiteral("0");
}

} // namespace brivane::test
