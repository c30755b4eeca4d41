/*
 * Turns a whole 16 kHz recording into text with one PocketSphinx decoder built from a model's
 * three files. The samples are converted to 16-bit once and fed in fixed blocks. At the first
 * block where the decoder stops hearing speech after hearing some, that utterance is closed and
 * its hypothesis kept, and a new one is started.
 */
#include "platform/speech/PocketSphinxFileDecoder.h"

#include "platform/speech/Pcm16.h"

#include <pocketsphinx.h>

#include <algorithm>
#include <vector>

namespace brivane {

namespace {

constexpr qsizetype blockSamples = 2048; // the command-line tool's read size

void appendHypothesis(ps_decoder_t *decoder, QStringList &words)
{
    const char *hypothesis = ps_get_hyp(decoder, nullptr);
    // A null or empty hypothesis adds no entry, so the joined text never has doubled spaces.
    if (hypothesis != nullptr && hypothesis[0] != '\0')
        words.append(QString::fromUtf8(hypothesis));
}

} // namespace

PocketSphinxFileDecoder::PocketSphinxFileDecoder(const PocketSphinxModel &model)
{
    const QByteArray acoustic = model.acousticModel.toLocal8Bit();
    const QByteArray language = model.languageModel.toLocal8Bit();
    const QByteArray dictionary = model.dictionary.toLocal8Bit();
    cmd_ln_t *config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", acoustic.constData(), "-lm", language.constData(),
                                   "-dict", dictionary.constData(), "-logfn", "/dev/null", nullptr);
    // When the arguments cannot be parsed, m_decoder stays null: isLoaded reports false and decode
    // returns an empty string.
    if (config == nullptr)
        return;
    m_decoder = ps_init(config);
    cmd_ln_free_r(config);
}

PocketSphinxFileDecoder::~PocketSphinxFileDecoder()
{
    if (m_decoder != nullptr)
        ps_free(m_decoder);
}

QString PocketSphinxFileDecoder::decode(const QList<float> &samples16k)
{
    if (m_decoder == nullptr)
        return {};
    const std::vector<std::int16_t> pcm = toPcm16(samples16k.constData(), std::size_t(samples16k.size()));

    QStringList words;
    ps_start_utt(m_decoder);
    bool heardSpeech = false;
    for (qsizetype at = 0; at < qsizetype(pcm.size()); at += blockSamples) {
        // The last block may be shorter: 5000 samples are fed as 2048, 2048 and 904.
        const qsizetype count = std::min(blockSamples, qsizetype(pcm.size()) - at);
        ps_process_raw(m_decoder, pcm.data() + at, std::size_t(count), FALSE, FALSE);
        const bool inSpeech = ps_get_in_speech(m_decoder) != 0;
        heardSpeech = heardSpeech || inSpeech;
        // heardSpeech is reset, so the quiet blocks that follow do not close another, empty
        // utterance.
        if (heardSpeech && !inSpeech) {
            ps_end_utt(m_decoder);
            appendHypothesis(m_decoder, words);
            ps_start_utt(m_decoder);
            heardSpeech = false;
        }
    }
    // Closes whatever is left, even mid-speech; empty input still opens and closes one utterance
    // and returns an empty string.
    ps_end_utt(m_decoder);
    appendHypothesis(m_decoder, words);
    return words.join(u' ');
}

} // namespace brivane
