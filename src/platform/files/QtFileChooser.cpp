/*
 * Builds each Qt file dialog on the stack and runs it modally. Both methods give the dialog the
 * same name filter from nameFilter. The save dialog also gets a default suffix, a starting folder
 * from saveFolder and the proposed name. Cancelling, or an accepted dialog with no usable path,
 * gives none.
 */
#include "platform/files/QtFileChooser.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace brivane {

QString QtFileChooser::nameFilter(const QString &filterName, const QStringList &extensions)
{
    QStringList patterns;
    for (const QString &extension : extensions) {
        patterns.append(QStringLiteral("*.") + extension.toLower());
        patterns.append(QStringLiteral("*.") + extension.toUpper());
    }
    return QStringLiteral("%1 (%2)").arg(filterName, patterns.join(u' '));
}

QString QtFileChooser::saveFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A documents location that is reported but is not an existing folder falls through to the
    // home folder.
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

std::optional<QString> QtFileChooser::chooseFile(
    QWidget *parent, const QString &title, const QString &filterName, const QStringList &extensions)
{
    QFileDialog dialog(parent, title);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilter(nameFilter(filterName, extensions));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    // An accepted dialog with no selection, or with an empty first path, is treated like a cancel.
    if (files.isEmpty() || files.first().isEmpty())
        return std::nullopt;
    return files.first();
}

std::optional<QString> QtFileChooser::chooseSaveFile(QWidget *parent, const QString &title, const QString &proposedName,
    const QString &filterName, const QStringList &extensions)
{
    QFileDialog dialog(parent, title);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(nameFilter(filterName, extensions));
    // Qt appends the first extension when the typed name has none. For example, with {"pdf",
    // "docx"} a typed "cv" comes back as "cv.pdf".
    if (!extensions.isEmpty())
        dialog.setDefaultSuffix(extensions.first());
    // The folder is set before selectFile so that the proposed name is offered inside that folder.
    dialog.setDirectory(saveFolder());
    dialog.selectFile(proposedName);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty() || files.first().isEmpty())
        return std::nullopt;
    return files.first();
}

} // namespace brivane
