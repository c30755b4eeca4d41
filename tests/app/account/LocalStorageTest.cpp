/*
 * Tests loading and saving of the workspace file. The cases are: defaults when no file exists, a
 * one-time carry-over from a legacy file, settings migrations that trigger an immediate rewrite,
 * and bad files that fail without anything being written. Saves must replace the file in one step
 * and must leave the old file when a write fails. Each test builds files by hand, then checks the
 * result through raw contents, permission bits and full directory listings. The helpers build a
 * current document, change or remove one settings key, and serialise it with indentation. That
 * indentation lets a file copied unchanged be told apart from one the storage wrote itself.
 */
#include "app/account/LocalStorage.h"
#include "app/account/WorkspaceMigration.h"
#include "core/foundation/PrivateFiles.h"

#include "FileChecks.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include <sys/resource.h>

using namespace brivane;
using namespace brivane::test;

namespace local_storage_test {

QString legacyFolder()
{
    // The folder that holds the legacy file; tests create it before writing the file, since
    // writeFile makes no folders.
    return QFileInfo(LocalStorage::legacyWorkspacePath()).path();
}

// A workspace document whose settings need neither migration unless changed.
QJsonObject currentDocument()
{
    // The single knowledge item lets a test confirm, through the loaded knowledge count, that the
    // document was actually read.
    KnowledgeItem item = KnowledgeItem::make(u"Story"_qs, u"Body"_qs, true);
    return Workspace {Settings {}, {item}}.toJson();
}

QJsonObject withSettings(QJsonObject document, const QString &key, const QJsonValue &value)
{
    QJsonObject settings = document.value(u"settings"_qs).toObject();
    // An undefined value removes the key, which stands for a document written before that setting
    // existed.
    if (value.isUndefined())
        settings.remove(key);
    else
        settings.insert(key, value);
    document.insert(u"settings"_qs, settings);
    return document;
}

QByteArray bytes(const QJsonObject &document)
{
    // Spaced differently from our writer, so an unchanged copy is recognisable.
    return QJsonDocument(document).toJson(QJsonDocument::Indented);
}

// Every name in the folder, hidden ones and dangling links included.
QStringList entriesOf(const QString &folder)
{
    // Hidden and system entries are included, so a leftover temporary file or a dangling link
    // would show up in the comparisons.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

TEST(LocalStorage, NoFilesGiveDefaultsAndCreateNothing)
{
    const auto workspace = LocalStorage::load();
    ASSERT_TRUE(workspace.has_value()) << workspace.error().description().toStdString();
    // With neither a workspace nor a legacy file, load succeeds with default settings and no
    // knowledge.
    EXPECT_EQ(workspace->settings, Settings {});
    EXPECT_TRUE(workspace->knowledge.isEmpty());
    // Loading also creates nothing, not even the data root.
    EXPECT_FALSE(QFileInfo::exists(applicationDataRoot()));
}

TEST(LocalStorage, LegacyFileIsCopiedUnchangedAndLeftInPlace)
{
    QDir().mkpath(legacyFolder());
    const QByteArray legacy = bytes(currentDocument());
    writeFile(LocalStorage::legacyWorkspacePath(), legacy);

    const auto workspace = LocalStorage::load();
    ASSERT_TRUE(workspace.has_value()) << workspace.error().description().toStdString();
    EXPECT_EQ(workspace->knowledge.size(), 1);
    // The workspace file holds the legacy bytes exactly, indentation included, so the copy was not
    // re-serialised.
    EXPECT_EQ(contentsOf(LocalStorage::workspacePath()), legacy);
    // The legacy file stays where it was, unchanged.
    EXPECT_EQ(contentsOf(LocalStorage::legacyWorkspacePath()), legacy);
    EXPECT_EQ(modeOf(LocalStorage::workspacePath()), 0600);
    EXPECT_EQ(modeOf(applicationDataRoot()), 0700);
    // Only workspace.json is in the root, so no temporary file is left from the copy.
    EXPECT_EQ(QDir(applicationDataRoot()).entryList(QDir::Files | QDir::Hidden), QStringList {u"workspace.json"_qs});

    // From then on the workspace file is used and the legacy file ignored.
    writeFile(LocalStorage::legacyWorkspacePath(), "not json");
    // The legacy file now holds invalid JSON, yet load succeeds, so it was not read again.
    EXPECT_TRUE(LocalStorage::load().has_value());
}

TEST(LocalStorage, LegacyFileNeedingMigrationIsRewrittenAtOnce)
{
    QDir().mkpath(legacyFolder());
    // Removing displayPreferenceVersion marks the document as needing the display migration. That
    // migration resets the stored font size of 17 to 12.
    QJsonObject old = withSettings(currentDocument(), u"displayPreferenceVersion"_qs, QJsonValue::Undefined);
    old = withSettings(old, u"fontSize"_qs, 17.0);
    const QByteArray legacy = bytes(old);
    writeFile(LocalStorage::legacyWorkspacePath(), legacy);

    const auto workspace = LocalStorage::load();
    ASSERT_TRUE(workspace.has_value()) << workspace.error().description().toStdString();
    EXPECT_EQ(workspace->settings.fontSize, 12.0);
    EXPECT_EQ(workspace->settings.displayPreferenceVersion, 3);
    const QByteArray stored = contentsOf(LocalStorage::workspacePath());
    // The migration changed settings, so the stored file differs from the legacy bytes. It still
    // decodes to exactly the workspace that load returned.
    EXPECT_NE(stored, legacy);
    EXPECT_EQ(Workspace::fromJson(parseJson(stored).value()).value(), *workspace);
    // Even when the copy is rewritten, the legacy file stays as it was.
    EXPECT_EQ(contentsOf(LocalStorage::legacyWorkspacePath()), legacy);
    EXPECT_EQ(modeOf(LocalStorage::workspacePath()), 0600);
}

TEST(LocalStorage, DisplayMigrationRunsBelowVersionThree)
{
    struct Case {
        QJsonValue version;
        bool resets;
    } cases[] = {{QJsonValue::Undefined, true}, {2, true}, {3, false}, {4, false}};
    for (const Case &c : cases) {
        QJsonObject document = withSettings(currentDocument(), u"displayPreferenceVersion"_qs, c.version);
        document = withSettings(document, u"opacity"_qs, 0.5);
        document = withSettings(document, u"fontSize"_qs, 15.0);
        document = withSettings(document, u"storedTextBackgroundOpacity"_qs, 0.4);
        document = withSettings(document, u"storedOverlayColor"_qs, u"Ice"_qs);
        // The data root must exist before writeFile, which creates no folders.
        ASSERT_TRUE(ensurePrivateDirectory(applicationDataRoot()).has_value());
        const QByteArray written = bytes(document);
        writeFile(LocalStorage::workspacePath(), written);

        const auto workspace = LocalStorage::load();
        ASSERT_TRUE(workspace.has_value()) << workspace.error().description().toStdString();
        const Settings &s = workspace->settings;
        EXPECT_EQ(s.opacity, c.resets ? 1.0 : 0.5);
        EXPECT_EQ(s.fontSize, c.resets ? 12.0 : 15.0);
        EXPECT_EQ(s.textBackgroundOpacity(), c.resets ? 0.0 : 0.4);
        // The stored overlay color "Ice" loads as blue when kept; a reset gives white.
        EXPECT_EQ(s.overlayColor(), c.resets ? OverlayColor::white : OverlayColor::blue);
        // Saved exactly when migrated.
        EXPECT_EQ(contentsOf(LocalStorage::workspacePath()) == written, !c.resets);
    }
}

TEST(LocalStorage, ModelMigrationAloneAlsoSaves)
{
    ASSERT_TRUE(ensurePrivateDirectory(applicationDataRoot()).has_value());
    // The display version is already current, so only the older model preference version makes the
    // document need migrating.
    writeFile(LocalStorage::workspacePath(), bytes(withSettings(currentDocument(), u"modelPreferenceVersion"_qs, 1)));
    const auto workspace = LocalStorage::load();
    ASSERT_TRUE(workspace.has_value());
    EXPECT_EQ(workspace->settings.modelPreferenceVersion, Settings::currentModelPreferenceVersion);
    const auto stored = Workspace::fromJson(parseJson(contentsOf(LocalStorage::workspacePath())).value());
    // The rewritten file already carries the current model version, so the migration is not
    // repeated on the next load.
    EXPECT_EQ(stored.value().settings.modelPreferenceVersion, Settings::currentModelPreferenceVersion);
}

TEST(LocalStorage, BadFilesFailWithoutWritingAnything)
{
    QJsonObject noKnowledge = currentDocument();
    noKnowledge.remove(u"knowledge"_qs);
    QJsonObject noSettings = currentDocument();
    noSettings.remove(u"settings"_qs);
    // The bad cases are: truncated JSON, no knowledge key, no settings key, a top-level array, and
    // a fractional display version.
    const QByteArray cases[] = {"{\"settings\":", bytes(noKnowledge), bytes(noSettings), "[]",
        bytes(withSettings(currentDocument(), u"displayPreferenceVersion"_qs, 2.5))};
    for (const QByteArray &bad : cases) {
        ASSERT_TRUE(ensurePrivateDirectory(applicationDataRoot()).has_value());
        writeFile(LocalStorage::workspacePath(), bad);
        QDir().mkpath(legacyFolder());
        // A valid legacy file sits beside each bad workspace file. Load still fails, so the legacy
        // file is never a fallback once a workspace file exists.
        writeFile(LocalStorage::legacyWorkspacePath(), bytes(currentDocument()));
        const auto workspace = LocalStorage::load();
        EXPECT_FALSE(workspace.has_value()) << bad.toStdString();
        // The bad workspace file is left byte for byte, so no migration or repair rewrote it.
        EXPECT_EQ(contentsOf(LocalStorage::workspacePath()), bad);
    }

    // A corrupt legacy file creates no workspace file.
    QFile::remove(LocalStorage::workspacePath());
    // This legacy document has no settings, so it fails to decode.
    writeFile(LocalStorage::legacyWorkspacePath(), "{\"knowledge\":[]}");
    const auto workspace = LocalStorage::load();
    ASSERT_FALSE(workspace.has_value());
    EXPECT_FALSE(workspace.error().description().isEmpty());
    // A failed decode creates no workspace file.
    EXPECT_FALSE(QFileInfo::exists(LocalStorage::workspacePath()));
}

TEST(LocalStorage, CopyNeverReplacesAFileThatAppearedMeanwhile)
{
    // A dangling link passes the existence check like a file created just after it, but
    // its name is taken: the carried-over copy must refuse it rather than replace it.
    ASSERT_TRUE(ensurePrivateDirectory(applicationDataRoot()).has_value());
    const QString elsewhere = applicationDataRoot() + u"/elsewhere.json"_qs;
    // The link points at a name that does not exist, so exists() reports false for the workspace
    // path while the name is taken.
    ASSERT_TRUE(QFile::link(elsewhere, LocalStorage::workspacePath()));
    // Without this, the test would not be checking the dangling-link case it describes.
    ASSERT_FALSE(QFileInfo::exists(LocalStorage::workspacePath()));
    QDir().mkpath(legacyFolder());
    const QByteArray legacy = bytes(currentDocument());
    writeFile(LocalStorage::legacyWorkspacePath(), legacy);

    const auto workspace = LocalStorage::load();
    EXPECT_FALSE(workspace.has_value());
    // The link is still in place and its target was never created, so the copy neither followed
    // nor replaced it.
    EXPECT_EQ(QFileInfo(LocalStorage::workspacePath()).symLinkTarget(), elsewhere);
    EXPECT_FALSE(QFileInfo::exists(elsewhere));
    EXPECT_EQ(contentsOf(LocalStorage::legacyWorkspacePath()), legacy);
    // Only the link remains in the root; no temporary copy was left behind.
    EXPECT_EQ(entriesOf(applicationDataRoot()), QStringList {u"workspace.json"_qs});
}

TEST(LocalStorage, SaveWritesExactlyTwoKeysAtomically)
{
    ASSERT_TRUE(ensurePrivateDirectory(applicationDataRoot()).has_value());
    const QByteArray previous = bytes(currentDocument());
    writeFile(LocalStorage::workspacePath(), previous);
    // A reader that opened the file before the save keeps reading the whole previous
    // version: the new one takes the name in one step instead of being written into it.
    QFile reader(LocalStorage::workspacePath());
    // The reader is opened before the save and read only after it.
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly));

    Settings settings;
    settings.company = u"Acme"_qs;
    const KnowledgeItem item = KnowledgeItem::make(u"t"_qs, u"b"_qs, false);
    ASSERT_TRUE(LocalStorage::save(settings, {item}).has_value());
    // The open reader still gets the whole previous file, so the old file was not truncated or
    // overwritten in place.
    EXPECT_EQ(reader.readAll(), previous);
    // No temporary file is left beside the saved one.
    EXPECT_EQ(entriesOf(applicationDataRoot()), QStringList {u"workspace.json"_qs});

    const QJsonObject stored = parseJsonObject(contentsOf(LocalStorage::workspacePath())).value();
    QStringList keys = stored.keys();
    keys.sort();
    // The saved document holds only the knowledge and settings keys, whatever the previous file
    // held.
    EXPECT_EQ(keys, (QStringList {u"knowledge"_qs, u"settings"_qs}));
    EXPECT_EQ(modeOf(LocalStorage::workspacePath()), 0600);
    const auto loaded = LocalStorage::load();
    ASSERT_TRUE(loaded.has_value());
    // The saved settings and item load back equal.
    EXPECT_EQ(*loaded, (Workspace {settings, {item}}));
}

TEST(LocalStorage, SaveFailureIsReported)
{
    // The data folder's place is taken by a file: nothing can be written.
    QDir().mkpath(QFileInfo(applicationDataRoot()).path());
    // A regular file at the data root's path makes creating the data folder impossible.
    writeFile(applicationDataRoot(), "occupied");
    const auto failed = LocalStorage::save(Settings {}, {});
    ASSERT_FALSE(failed.has_value());
    EXPECT_FALSE(failed.error().description().isEmpty());
    // The occupying file is neither replaced nor removed by the failed save.
    EXPECT_EQ(contentsOf(applicationDataRoot()), "occupied");
}

TEST(LocalStorage, SaveFailingAtTheWriteKeepsTheOldFile)
{
    ASSERT_TRUE(ensurePrivateDirectory(applicationDataRoot()).has_value());
    const QByteArray previous = bytes(currentDocument());
    writeFile(LocalStorage::workspacePath(), previous);

    // The file size limit makes write() itself fail (EFBIG) once the new file passes
    // 64 KiB, as a full disk would; the signal it would send is ignored for the moment.
    constexpr rlim_t limit = 64 * 1024;
    // The current limit is kept so it can be restored. The assertion on the next line checks that
    // 64 KiB actually lowers it.
    rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    ASSERT_GT(before.rlim_cur, limit);
    // Without ignoring SIGXFSZ, passing the limit would end the test process; with it ignored,
    // write returns EFBIG.
    const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    const rlimit small {limit, before.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto failed
        = LocalStorage::save(Settings {}, {KnowledgeItem::make(u"Large"_qs, QString(4 * limit, u'x'), true)});
    ::setrlimit(RLIMIT_FSIZE, &before);
    ::signal(SIGXFSZ, oldHandler);

    ASSERT_FALSE(failed.has_value());
    // The error text carries the system's message for EFBIG.
    EXPECT_TRUE(failed.error().description().contains(QString::fromLocal8Bit(std::strerror(EFBIG))))
        << failed.error().description().toStdString();
    // The previous file is untouched, byte for byte.
    EXPECT_EQ(contentsOf(LocalStorage::workspacePath()), previous);
    // The partly written new file does not remain in the folder.
    EXPECT_EQ(entriesOf(applicationDataRoot()), QStringList {u"workspace.json"_qs});
    const auto loaded = LocalStorage::load();
    ASSERT_TRUE(loaded.has_value());
    // Loading after the failure still gives the previous document.
    EXPECT_EQ(loaded->toJson(), QJsonDocument::fromJson(previous).object());
}

} // namespace local_storage_test
