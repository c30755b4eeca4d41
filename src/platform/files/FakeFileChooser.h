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
    };

    struct SaveRequest {
        QString title;
        QString proposedName;
        QString filterName;
        QStringList extensions;
    };

    QList<std::optional<QString>> answers;
    QList<Request> requests;
    // The same for the save dialog.
    QList<std::optional<QString>> saveAnswers;
    QList<SaveRequest> saveRequests;

    [[nodiscard]] std::optional<QString> chooseFile(
        QWidget *parent, const QString &title, const QString &filterName, const QStringList &extensions) override;
    [[nodiscard]] std::optional<QString> chooseSaveFile(QWidget *parent, const QString &title,
        const QString &proposedName, const QString &filterName, const QStringList &extensions) override;
};

} // namespace brivane
