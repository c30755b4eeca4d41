#pragma once

#include <QString>

#include <optional>

namespace brivane {

// The health record of one audio input: whether it runs, when the last buffer and the
// last audible buffer arrived. Times are seconds on one clock of the caller's choice; only
// differences matter.
struct InputSignalHealth {
    // A buffer louder than this (0 to 1) counts as sound.
    static constexpr float signalLevel = 0.008f;
    // No buffer for longer than this: the input has stalled.
    static constexpr double stallSeconds = 10;
    // No sound for longer than this: the input is quiet.
    static constexpr double quietSeconds = 30;

    bool connected = false;
    std::optional<double> lastPacket;
    std::optional<double> lastSignal;

    // Connected with a packet now and no sound yet.
    void connect(double at);
    void disconnect() { *this = InputSignalHealth {}; }
    void receive(float level, double at);

    [[nodiscard]] bool packetStalled(double at) const;
    // The status text of the interview panel.
    [[nodiscard]] QString label(double at) const;

    bool operator==(const InputSignalHealth &) const = default;
};

} // namespace brivane
