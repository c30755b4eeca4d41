#pragma once

#include <QString>

namespace brivane {

// A file that could not be found, queried or opened, with the system's own description.
struct FileSystemError {
    QString message;

    [[nodiscard]] QString description() const { return message; }
    bool operator==(const FileSystemError &) const = default;
};

} // namespace brivane
