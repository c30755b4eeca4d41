/*
 * Finds the files of an installed model for a locale under a root folder. It returns a model only
 * when the acoustic model, the language model and a dictionary are all present.
 */
#include "platform/speech/PocketSphinxModel.h"

#include <QDir>
#include <QFileInfo>

namespace brivane {

std::optional<PocketSphinxModel> PocketSphinxModel::find(const QString &root, const QString &locale)
{
    // "en-US", "en_US" → "en-us". Anything but letters, digits and separators names no model.
    QString name = locale.trimmed().toLower();
    name.replace(u'_', u'-');
    if (name.isEmpty())
        return std::nullopt;
    // Only ASCII letters, digits and hyphens pass: "pt/br" or "../x" give none, so the name always
    // names a single folder directly under root.
    for (const QChar c : name) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'-')
            return std::nullopt;
    }

    const QDir folder(root + u'/' + name);
    PocketSphinxModel model;
    model.acousticModel = folder.filePath(name);
    // The acoustic model is a folder named like the locale inside the locale's folder, recognised
    // by its mdef file.
    if (!QFileInfo::exists(model.acousticModel + QStringLiteral("/mdef")))
        return std::nullopt;

    model.languageModel = folder.filePath(name + QStringLiteral(".lm.bin"));
    if (!QFileInfo(model.languageModel).isFile())
        return std::nullopt;

    const QString preferred = folder.filePath(QStringLiteral("cmudict-") + name + QStringLiteral(".dict"));
    if (QFileInfo(preferred).isFile()) {
        model.dictionary = preferred;
    } else {
        // Without the cmudict file, the first .dict file in name order is used, so "a.dict" is
        // taken before "b.dict".
        const QStringList dictionaries = folder.entryList({QStringLiteral("*.dict")}, QDir::Files, QDir::Name);
        if (dictionaries.isEmpty())
            return std::nullopt;
        model.dictionary = folder.filePath(dictionaries.first());
    }
    return model;
}

} // namespace brivane
