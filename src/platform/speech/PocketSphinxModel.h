#pragma once

#include <QString>

#include <optional>

namespace brivane {

// The files of an installed PocketSphinx model for one locale.
struct PocketSphinxModel {
    QString acousticModel; // folder
    QString languageModel;
    QString dictionary;

    // Where Debian installs the models ("en-us/en-us", "en-us/en-us.lm.bin", …).
    static inline const QString defaultRoot = QStringLiteral("/usr/share/pocketsphinx/model");

    // The model for a locale such as "en-US" under `root`, when one is installed.
    [[nodiscard]] static std::optional<PocketSphinxModel> find(const QString &root, const QString &locale);

    bool operator==(const PocketSphinxModel &) const = default;
};

} // namespace brivane
