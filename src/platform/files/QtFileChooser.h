#pragma once

#include "platform/files/FileChooser.h"

namespace brivane {

// The desktop's open and save dialogs through Qt (the portal or the platform theme's dialog where
// there is one).
class QtFileChooser final : public FileChooser
{
public:
    // "Resumes (*.pdf *.PDF *.docx *.DOCX)": name filters are case-sensitive.
    [[nodiscard]] static QString nameFilter(const QString &filterName, const QStringList &extensions);
    // Where a save dialog starts: the user's documents folder, or the home folder when
    // there is none (never the process's working folder).
    [[nodiscard]] static QString saveFolder();

    [[nodiscard]] std::optional<QString> chooseFile(
        QWidget *parent, const QString &title, const QString &filterName, const QStringList &extensions) override;
    [[nodiscard]] std::optional<QString> chooseSaveFile(QWidget *parent, const QString &title,
        const QString &proposedName, const QString &filterName, const QStringList &extensions) override;
};

} // namespace brivane
