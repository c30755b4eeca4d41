/*
 * Each call records its request, then hands out the front scripted answer; open and save calls
 * draw from the one shared answer list in call order.
 */
#include "platform/files/FakeFileChooser.h"

namespace brivane {

std::optional<QString> FakeFileChooser::chooseFile(
    QWidget *, const QString &title, const QString &filterName, const QStringList &extensions)
{
    // An open request records an empty proposed name, which tells it apart from a save request.
    requests.append({title, filterName, extensions, {}});
    if (answers.isEmpty())
        return std::nullopt;
    return answers.takeFirst();
}

std::optional<QString> FakeFileChooser::chooseSaveFile(QWidget *, const QString &title, const QString &proposedName,
    const QString &filterName, const QStringList &extensions)
{
    requests.append({title, filterName, extensions, proposedName});
    if (answers.isEmpty())
        return std::nullopt;
    return answers.takeFirst();
}

} // namespace brivane
