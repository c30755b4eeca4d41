#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace brivane {

// The system's modal dialog for opening one existing file (no folders).
class FileChooser
{
public:
    virtual ~FileChooser() = default;

    // `extensions` without dots, in lower case; both letter cases are offered. None when
    // the user cancels.
    [[nodiscard]] virtual std::optional<QString> chooseFile(
        QWidget *parent, const QString &title, const QString &filterName, const QStringList &extensions)
        = 0;
};

} // namespace brivane
