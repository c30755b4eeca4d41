#pragma once

#include "platform/speech/PocketSphinxModel.h"

#include <QList>
#include <QString>

struct ps_decoder_s;

namespace brivane {

// Decodes a recording as PocketSphinx's own command-line tool does: default settings,
// fed in blocks, a new utterance after every pause. The yardstick against which the live
// path (capture, resampling, segmenting) is measured; the tool starts with a fresh
// decoder for every file.
class PocketSphinxFileDecoder
{
public:
    explicit PocketSphinxFileDecoder(const PocketSphinxModel &model);
    ~PocketSphinxFileDecoder();
    PocketSphinxFileDecoder(const PocketSphinxFileDecoder &) = delete;
    PocketSphinxFileDecoder &operator=(const PocketSphinxFileDecoder &) = delete;

    [[nodiscard]] bool isLoaded() const { return m_decoder != nullptr; }
    // 16 kHz mono samples in -1…1; the recognised words.
    [[nodiscard]] QString decode(const QList<float> &samples16k);

private:
    ps_decoder_s *m_decoder = nullptr;
};

} // namespace brivane
