#pragma once

#include "platform/files/FileChooser.h"

#include <QList>

namespace brivane {

// Gives the scripted answers in order (none once they run out) and records each request.
class FakeFileChooser final : public FileChooser
{
public:
    struct Request {
        QString title;
        QString filterName;
        QStringList extensions;
        QString proposedName; // empty for an open dialog
    };

    QList<std::optional<QString>> answers;
    QList<Request> requests;

    [[nodiscard]] std::optional<QString> chooseFile(
        QWidget *parent, const QString &title, const QString &filterName, const QStringList &extensions) override;
    [[nodiscard]] std::optional<QString> chooseSaveFile(QWidget *parent, const QString &title,
        const QString &proposedName, const QString &filterName, const QStringList &extensions) override;
};

} // namespace brivane
