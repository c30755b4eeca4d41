/*
 * Runs a modal save dialog that starts in the home folder with the proposed name selected. No name
 * filter or default suffix is set, so the name comes back as typed. A cancel or an empty selection
 * gives none.
 */
#include "platform/files/QtSaveFileChooser.h"

#include <QDir>
#include <QFileDialog>

namespace brivane {

std::optional<QString> QtSaveFileChooser::chooseSaveFile(
    QWidget *parent, const QString &title, const QString &proposedName)
{
    QFileDialog dialog(parent, title, QDir::homePath());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.selectFile(proposedName);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty() || files.first().isEmpty())
        return std::nullopt;
    return files.first();
}

} // namespace brivane
