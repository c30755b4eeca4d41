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

    [[nodiscard]] std::optional<QString> chooseFile(
        QWidget *parent, const QString &title, const QString &filterName, const QStringList &extensions) override;
    [[nodiscard]] std::optional<QString> chooseSaveFile(QWidget *parent, const QString &title,
        const QString &proposedName, const QString &filterName, const QStringList &extensions) override;
};

} // namespace brivane
