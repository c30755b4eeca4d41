/*
 * Drives the test PulseAudio server through the paplay and pactl command-line tools, and writes
 * WAV files to play into it. Both tools go through run, which is given the server from
 * BRIVANE_TEST_PULSE_SERVER and keeps the caller's event loop turning. run treats a timeout, a
 * failed start, a crash or a nonzero exit code alike as failure.
 */
#include "support/PulseTestSink.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace brivane::test {

namespace {

// Keeps the caller's event loop turning while the program runs, so audio captured
// meanwhile is handled live.
std::optional<QString> run(const QString &program, const QStringList &arguments, int timeoutMs)
{
    QProcess process;
    process.start(program, arguments);
    QDeadlineTimer deadline(timeoutMs);
    // Waits in 5 ms steps, pumping events between them, until the program ends or the deadline
    // passes.
    while (process.state() != QProcess::NotRunning && !process.waitForFinished(5) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // A program still running here has outlived the deadline; it is killed and reaped before
    // giving up.
    if (process.state() != QProcess::NotRunning || process.error() == QProcess::FailedToStart
        || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

void appendLittleEndian32(QByteArray &bytes, quint32 value)
{
    char raw[4];
    qToLittleEndian(value, raw);
    bytes.append(raw, 4);
}

void appendLittleEndian16(QByteArray &bytes, quint16 value)
{
    char raw[2];
    qToLittleEndian(value, raw);
    bytes.append(raw, 2);
}

} // namespace

QString PulseTestSink::server() { return qEnvironmentVariable("BRIVANE_TEST_PULSE_SERVER"); }

bool PulseTestSink::play(const QString &file, const QString &sink)
{
    return run(QStringLiteral("paplay"), {QStringLiteral("--server=") + server(), QStringLiteral("-d"), sink, file},
               120000)
        .has_value();
}

std::optional<QString> PulseTestSink::pactl(const QStringList &arguments)
{
    return run(QStringLiteral("pactl"), QStringList{QStringLiteral("--server=") + server()} + arguments, 20000);
}

bool PulseTestSink::writeWav(const QString &path, const QList<float> &samples, int sampleRate)
{
    QByteArray data;
    for (const float sample : samples)
        appendLittleEndian16(data, quint16(qint16(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f))));
    QByteArray wav("RIFF");
    // The RIFF size counts what follows it: 4 bytes of WAVE, the 24-byte fmt chunk and the 8-byte
    // data header, hence 36 plus the samples.
    appendLittleEndian32(wav, quint32(36 + data.size()));
    wav.append("WAVEfmt ");
    appendLittleEndian32(wav, 16);
    appendLittleEndian16(wav, 1); // PCM
    appendLittleEndian16(wav, 1); // mono
    appendLittleEndian32(wav, quint32(sampleRate));
    // The byte rate and block align are for mono 16-bit audio: two bytes per frame.
    appendLittleEndian32(wav, quint32(sampleRate * 2));
    appendLittleEndian16(wav, 2);
    appendLittleEndian16(wav, 16);
    wav.append("data");
    appendLittleEndian32(wav, quint32(data.size()));
    wav.append(data);

    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(wav) == wav.size();
}

} // namespace brivane::test
