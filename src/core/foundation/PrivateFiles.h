#pragma once

#include <QByteArray>
#include <QString>

#include <expected>

namespace brivane {

// The folder everything of the application lives in: "<XDG data>/brivane".
[[nodiscard]] QString applicationDataRoot();

// Creates a folder (and its parents) with mode 0700. An existing folder is accepted as
// it is. The error is the system's message.
[[nodiscard]] std::expected<void, QString> ensurePrivateDirectory(const QString &path);

// Replaces `path` atomically: a temporary file in the same folder is created 0600,
// written, flushed to disk and renamed over the target, which then gets mode 0600. An
// interrupted write leaves the old file (or none), never a torn one.
[[nodiscard]] std::expected<void, QString> writePrivateFileAtomically(const QString &path, QByteArrayView data);

} // namespace brivane
