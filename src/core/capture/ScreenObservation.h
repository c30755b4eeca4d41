#pragma once

#include "core/capture/ScreenImage.h"

#include <QString>

#include <optional>

namespace brivane {

// The result of one screen read.
struct ScreenObservation {
    // The kept lines in reading order, joined with line feeds (not normalised).
    QString text;
    // The cropped picture, when an image reason applied and encoding succeeded.
    std::optional<ScreenImage> image;
    // SHA-256 hex of the normalised text followed by the visual identity; empty in the
    // empty observation.
    QString identity;
    // The read was forced (a manual read).
    bool manual = false;
    // SHA-256 hex of the kept visual signature; none without one.
    std::optional<QString> visualIdentity;

    bool operator==(const ScreenObservation &) const = default;
};

} // namespace brivane
