#pragma once

#include <QString>
#include <QStringList>

namespace brivane {

// The sections of the Settings page, in chip order; each identifier is also its chip's title.
struct SettingsSections {
    static inline const QString account = QStringLiteral("Account & sync");
    static inline const QString appearance = QStringLiteral("Appearance");
    static inline const QString audio = QStringLiteral("Audio & capture");
    static inline const QString ai = QStringLiteral("AI");
    static inline const QString advanced = QStringLiteral("Advanced");

    [[nodiscard]] static QStringList all() { return {account, appearance, audio, ai, advanced}; }
    // The section a value shows: any value that names no other section shows the account.
    [[nodiscard]] static QString shown(const QString &section) { return all().contains(section) ? section : account; }
};

} // namespace brivane
