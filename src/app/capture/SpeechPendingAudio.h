#pragma once

#include "platform/audio/AudioBuffer.h"

#include <QList>

namespace brivane {

// Audio a speech channel holds back: the short pre-roll before speech, or what arrives
// while a request is being closed or re-opened.
struct SpeechPendingAudio {
    struct Packet {
        AudioBuffer buffer;
        double time = 0; // session seconds at which the buffer begins in the input
    };

    QList<Packet> packets; // oldest first
    double duration = 0;   // seconds of audio in `packets`

    // Adds a packet, then drops the oldest while more than `limit` seconds are held (a
    // single packet always stays). True when older audio was dropped.
    bool append(const AudioBuffer &buffer, double time, double limit);
    void clear();
    [[nodiscard]] bool isEmpty() const { return packets.isEmpty(); }
};

} // namespace brivane
