#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace brivane {

// The system's modal save dialog: the user names a file to write, starting from a proposed
// name. The path the user picks is authoritative.
class SaveFileChooser
{
public:
    virtual ~SaveFileChooser() = default;

    // None when the user cancels.
    [[nodiscard]] virtual std::optional<QString> chooseSaveFile(
        QWidget *parent, const QString &title, const QString &proposedName)
        = 0;
};

} // namespace brivane
