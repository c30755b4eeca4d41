#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace brivane {

// Who spoke. The raw value is also the label a segment is shown and journaled under.
enum class Speaker {
    interviewer, // the other side, heard through the system audio
    candidate,   // the user, heard through the microphone
};

[[nodiscard]] QString rawValue(Speaker speaker);
[[nodiscard]] std::optional<Speaker> speakerFromRaw(QStringView raw);

} // namespace brivane
