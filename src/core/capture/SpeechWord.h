#pragma once

#include <QtGlobal>

namespace brivane {

// A stretch of a text in UTF-16 code units.
struct TextRange {
    qsizetype location = 0;
    qsizetype length = 0;

    bool operator==(const TextRange &) const = default;
};

// One recognised word of a result.
struct SpeechWord {
    double start = 0;    // seconds from the start of the recognition request
    double duration = 0; // seconds
    TextRange range;     // where the word sits in the result text

    bool operator==(const SpeechWord &) const = default;
};

} // namespace brivane
