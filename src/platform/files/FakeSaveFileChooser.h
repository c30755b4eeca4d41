#pragma once

#include "platform/files/SaveFileChooser.h"

#include <QList>

namespace brivane {

// Gives the scripted answers in order (none once they run out) and records the proposed
// names.
class FakeSaveFileChooser final : public SaveFileChooser
{
public:
    [[nodiscard]] std::optional<QString> chooseSaveFile(
        QWidget *, const QString &, const QString &proposedName) override
    {
        proposed.append(proposedName);
        return answers.isEmpty() ? std::nullopt : answers.takeFirst();
    }

    QList<std::optional<QString>> answers;
    QList<QString> proposed;
};

} // namespace brivane
