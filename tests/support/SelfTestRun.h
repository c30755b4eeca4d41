#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace brivane::test {

// The real `brivane --smoke-test DIR` of this build, run through scripts/with-display on a
// private X server with a window manager (the test's own DISPLAY is not passed on).
struct SelfTestRun {
    bool started = false;
    bool finished = false;
    QByteArray log; // the program's output, for failure messages

    // Why the run cannot happen (a program missing or not built), or empty.
    [[nodiscard]] static QString missingPrograms();
    static SelfTestRun run(const QString &outputDirectory, const QStringList &extraArguments = {},
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment(), int timeoutMs = 180'000);
};

} // namespace brivane::test
