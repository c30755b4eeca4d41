#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <expected>

namespace brivane {

// "<what>: <the system's message for error>".
[[nodiscard]] QString systemErrorText(const QString &what, int error);

// Writes all of `data` to `fd`, going on after interruptions. On false errno tells why.
[[nodiscard]] bool writeAll(int fd, QByteArrayView data);

// Forces a folder's entries to disk, so a file created, renamed or removed in it survives a
// power cut. A file system that cannot synchronise folders counts as done. On false errno
// tells why.
[[nodiscard]] bool syncFolder(const QString &path);

// Creates a new 0600 file beside `path` named ".<name><tag><pid>-<attempt>", writes `data`
// to it, flushes it to disk and closes it. Returns the file's encoded name; on failure
// nothing is left behind and the error is the errno value.
[[nodiscard]] std::expected<QByteArray, int> writeTemporaryBeside(
    const QString &path, QByteArrayView data, const char *tag);

} // namespace brivane
