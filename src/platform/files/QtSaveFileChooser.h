#pragma once

#include "platform/files/SaveFileChooser.h"

namespace brivane {

// QFileDialog in save mode, asking before it replaces an existing file.
class QtSaveFileChooser final : public SaveFileChooser
{
public:
    [[nodiscard]] std::optional<QString> chooseSaveFile(
        QWidget *parent, const QString &title, const QString &proposedName) override;
};

} // namespace brivane
