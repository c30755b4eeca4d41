#include "app/shell/FirstPaintProbe.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace brivane {

namespace {

// Milliseconds since this process started, from its start time in /proc (clock ticks
// since boot) and the current boot-time clock; -1 when unreadable.
qint64 processAgeMs()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // Fields after the command name (which may hold spaces) start after the last ')'.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // starttime is field 22 of the whole line, the 20th after the command name.
    constexpr int startTimeIndex = 19;
    if (fields.size() <= startTimeIndex)
        return -1;
    const double ticksPerSecond = double(::sysconf(_SC_CLK_TCK));
    const double startedSeconds = fields.at(startTimeIndex).toDouble() / ticksPerSecond;
    timespec now {};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    const double nowSeconds = double(now.tv_sec) + double(now.tv_nsec) / 1e9;
    return qint64((nowSeconds - startedSeconds) * 1000.0);
}

} // namespace

void FirstPaintProbe::installIfAsked()
{
    if (qEnvironmentVariableIsEmpty(variable) || QCoreApplication::instance() == nullptr)
        return;
    auto *probe = new FirstPaintProbe(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(probe);
}

bool FirstPaintProbe::eventFilter(QObject *watched, QEvent *event)
{
    if (m_seen || event->type() != QEvent::Paint)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (widget == nullptr || !widget->window()->isVisible())
        return false;
    m_seen = true;
    // The paint reaches the screen when the event that caused it has been handled.
    QTimer::singleShot(0, this, [this] {
        std::fprintf(stderr, "brivane first-paint %lld %lld\n",
            static_cast<long long>(QDateTime::currentMSecsSinceEpoch()), static_cast<long long>(processAgeMs()));
        std::fflush(stderr);
        QCoreApplication::instance()->removeEventFilter(this);
        deleteLater();
    });
    return false;
}

} // namespace brivane
