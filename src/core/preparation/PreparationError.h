#pragma once

#include <QByteArrayView>
#include <QString>

namespace brivane {

// A reply of the preparation service other than 200: the service's own message for the
// user, or a fixed text when the reply carried none.
struct PreparationError {
    static inline const QString unavailableText
        = QStringLiteral("Preparation is temporarily unavailable. Your notes are unchanged.");
    static constexpr int code = 1;
    static inline const QString domain = QStringLiteral("Preparation");

    QString message;

    // The failure of a reply body: its string "error", verbatim, when the body is a JSON
    // object holding one; the fixed text otherwise.
    [[nodiscard]] static PreparationError fromBody(QByteArrayView body);

    [[nodiscard]] QString description() const { return message; }
    bool operator==(const PreparationError &) const = default;
};

} // namespace brivane
