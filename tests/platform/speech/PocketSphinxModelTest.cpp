/*
 * Checks how a speech model is found for a locale: the installed en-US model under the default
 * root, and, in a temporary root, that locales find none until every file of their model exists.
 */
#include "platform/speech/PocketSphinxModel.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace brivane {
namespace pocket_sphinx_model_test {

// Creates an empty file; a failed open ends only this helper, not the calling test.
void touch(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

TEST(PocketSphinxModel, FindsTheInstalledUsEnglishModel)
{
    // The three spellings differ in separator and case, yet each must resolve to the same
    // lowercase en-us directory.
    for (const QString &locale : {QStringLiteral("en-US"), QStringLiteral("en_US"), QStringLiteral("EN-us")}) {
        const auto model = PocketSphinxModel::find(PocketSphinxModel::defaultRoot, locale);
        ASSERT_TRUE(model.has_value()) << locale.toStdString();
        EXPECT_EQ(model->acousticModel, QStringLiteral("/usr/share/pocketsphinx/model/en-us/en-us"));
        EXPECT_EQ(model->languageModel, QStringLiteral("/usr/share/pocketsphinx/model/en-us/en-us.lm.bin"));
        EXPECT_EQ(model->dictionary, QStringLiteral("/usr/share/pocketsphinx/model/en-us/cmudict-en-us.dict"));
    }
}

TEST(PocketSphinxModel, LocalesWithoutACompleteModelHaveNone)
{
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("fr-fr/fr-fr")));
    touch(root.filePath(QStringLiteral("fr-fr/fr-fr.lm.bin")));
    touch(root.filePath(QStringLiteral("fr-fr/fr.dict"))); // acoustic model lacks its mdef

    // The empty locale and those containing ".." must find nothing here.
    for (const QString &locale : {QStringLiteral("zh-CN"), QStringLiteral("fr-FR"), QStringLiteral(""),
                                 QStringLiteral("../en-us"), QStringLiteral("en-us/../en-us")})
        EXPECT_FALSE(PocketSphinxModel::find(root.path(), locale).has_value()) << locale.toStdString();

    // With mdef present, the fr-fr model is complete, and its dictionary is found though named
    // fr.dict.
    touch(root.filePath(QStringLiteral("fr-fr/fr-fr/mdef")));
    const auto model = PocketSphinxModel::find(root.path(), QStringLiteral("fr-FR"));
    ASSERT_TRUE(model.has_value());
    EXPECT_EQ(model->dictionary, root.filePath(QStringLiteral("fr-fr/fr.dict")));
}

} // namespace
} // namespace brivane
