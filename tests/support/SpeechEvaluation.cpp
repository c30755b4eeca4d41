/*
 * Supports measurements of speech recognition: it lists LibriVox recordings with their
 * transcripts, reads WAV files into mono floats and scores a hypothesis against a reference by
 * word edit distance. WordErrors sums errors and reference words over many recordings, so rate()
 * on the sum weights each recording by its length instead of averaging the rates.
 */
#include "support/SpeechEvaluation.h"

#include <QFile>
#include <QRegularExpression>
#include <QtEndian>

#include <algorithm>
#include <vector>

namespace brivane::SpeechEvaluation {

namespace {

const QString libriVoxFolder = QStringLiteral("/usr/share/pocketsphinx/test/data/librivox");

QStringList words(const QString &text)
{
    // Lower-cases the text and splits it on single spaces, dropping empty pieces, so runs of
    // spaces collapse.
    return text.toLower().split(u' ', Qt::SkipEmptyParts);
}

} // namespace

QList<Recording> libriVoxRecordings()
{
    QFile file(libriVoxFolder + QStringLiteral("/transcription"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // "<s> words </s> (file-id)"
    static const QRegularExpression line(QStringLiteral("^\\s*(?:<s>)?(.*?)(?:</s>)?\\s*\\(([^()]+)\\)\\s*$"));
    QList<Recording> recordings;
    for (const QString &row : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        // A row "<s> hello world </s> (clip-1)" gives id clip-1 and reference "hello world". Rows
        // that do not match, or whose WAV file is missing, are skipped.
        const QRegularExpressionMatch match = line.match(row);
        if (!match.hasMatch())
            continue;
        const QString path = libriVoxFolder + u'/' + match.captured(2) + QStringLiteral(".wav");
        if (QFile::exists(path))
            recordings.append({match.captured(2), path, words(match.captured(1)).join(u' ')});
    }
    return recordings;
}

std::optional<Samples> readWav(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return std::nullopt;

    int channels = 0;
    int bits = 0;
    Samples samples;
    qsizetype offset = 12;
    while (offset + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(offset, 4);
        const auto size = qsizetype(qFromLittleEndian<quint32>(bytes.constData() + offset + 4));
        const qsizetype body = offset + 8;
        // A chunk that claims more bytes than the file holds ends the read.
        if (size < 0 || body + size > bytes.size())
            return std::nullopt;
        if (id == "fmt " && size >= 16) {
            if (qFromLittleEndian<quint16>(bytes.constData() + body) != 1) // integer PCM only
                return std::nullopt;
            channels = qFromLittleEndian<quint16>(bytes.constData() + body + 2);
            samples.sampleRate = qFromLittleEndian<quint32>(bytes.constData() + body + 4);
            bits = qFromLittleEndian<quint16>(bytes.constData() + body + 14);
        } else if (id == "data") {
            // The fmt chunk must come before the data chunk: until fmt is read, channels is 0 and
            // data is refused.
            if (channels <= 0 || bits != 16)
                return std::nullopt;
            // A partial trailing frame is dropped; 1001 bytes of stereo give 250 frames.
            const qsizetype frames = size / (2 * channels);
            samples.mono.reserve(frames);
            for (qsizetype frame = 0; frame < frames; ++frame) {
                float sum = 0;
                for (int c = 0; c < channels; ++c)
                    sum += float(qFromLittleEndian<qint16>(bytes.constData() + body + 2 * (frame * channels + c)));
                // Averaging and then dividing by 32768 keeps values between -1 and 32767/32768.
                samples.mono.append(sum / float(channels) / 32768.0f);
            }
            return samples;
        }
        // Chunks are padded to an even length, so an odd size skips one extra byte.
        offset = body + size + (size % 2);
    }
    return std::nullopt;
}

WordErrors &WordErrors::operator+=(const WordErrors &other)
{
    errors += other.errors;
    referenceWords += other.referenceWords;
    return *this;
}

WordErrors wordErrors(const QString &reference, const QString &hypothesis)
{
    const QStringList expected = words(reference);
    const QStringList heard = words(hypothesis);
    std::vector<qsizetype> row(std::size_t(heard.size()) + 1);
    for (std::size_t j = 0; j < row.size(); ++j)
        row[j] = qsizetype(j);
    for (qsizetype i = 1; i <= expected.size(); ++i) {
        // row[j] holds the distance between the first i reference words and the first j heard
        // words; diagonal keeps the previous row's value at j-1 before it is overwritten.
        qsizetype diagonal = row[0];
        row[0] = i;
        for (qsizetype j = 1; j <= heard.size(); ++j) {
            const qsizetype above = row[std::size_t(j)];
            row[std::size_t(j)] = std::min({above + 1, row[std::size_t(j - 1)] + 1,
                                            diagonal + (expected[i - 1] == heard[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    // Reference "a b c" against "a c" gives 1 error over 3 words. An empty reference gives as many
    // errors as there are heard words, and a rate of 0.
    return {row.back(), expected.size()};
}

} // namespace brivane::SpeechEvaluation
