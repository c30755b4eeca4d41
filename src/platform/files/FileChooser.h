#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace brivane {

// The system's modal dialogs for opening one existing file (no folders) and for choosing
// where to save one.
class FileChooser
{
public:
    virtual ~FileChooser() = default;

    // `extensions` without dots, in lower case; both letter cases are offered. None when
    // the user cancels.
    [[nodiscard]] virtual std::optional<QString> chooseFile(
        QWidget *parent, const QString &title, const QString &filterName, const QStringList &extensions)
        = 0;
    // Proposes `proposedName`; offers the extensions like chooseFile. None when the user
    // cancels. The user confirms replacing an existing file in the dialog.
    [[nodiscard]] virtual std::optional<QString> chooseSaveFile(QWidget *parent, const QString &title,
        const QString &proposedName, const QString &filterName, const QStringList &extensions)
        = 0;
};

} // namespace brivane
