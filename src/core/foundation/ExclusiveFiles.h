#pragma once

#include <QByteArrayView>
#include <QString>

#include <expected>

namespace brivane {

// Creates `path` with mode 0600 holding `data`, refusing to replace a file that exists
// (also one created meanwhile). The content is written to a temporary file in the same
// folder first and then linked into place, so the target appears whole or not at all.
// The folder must exist. The error is the system's message.
[[nodiscard]] std::expected<void, QString> createPrivateFileExclusively(const QString &path, QByteArrayView data);

} // namespace brivane
