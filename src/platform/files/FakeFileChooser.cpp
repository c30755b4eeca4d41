#include "platform/files/FakeFileChooser.h"

namespace brivane {

std::optional<QString> FakeFileChooser::chooseFile(
    QWidget *, const QString &title, const QString &filterName, const QStringList &extensions)
{
    requests.append({title, filterName, extensions});
    if (answers.isEmpty())
        return std::nullopt;
    return answers.takeFirst();
}

} // namespace brivane
