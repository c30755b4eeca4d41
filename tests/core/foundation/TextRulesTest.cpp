/*
 * Covers small text and file utilities: strict UUID parsing and case forms, grapheme and scalar
 * counts and prefixes, and UTF-8 length. It also covers trimming classes, a Unicode-aware regex,
 * SHA-256 hex and locale-free number text. The last part writes private files atomically with
 * fixed modes and folder syncs. File tests run under test::TemporaryHome and read
 * test::SyncedFolders for the folders that were synchronised.
 */
#include "core/foundation/NumberText.h"
#include "core/foundation/PrivateFiles.h"
#include "core/foundation/Sha256.h"
#include "core/foundation/TextUnits.h"
#include "core/foundation/UnicodeRegex.h"
#include "core/foundation/Uuid.h"

#include "support/SyncedFolders.h"
#include "support/TemporaryHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace brivane;

TEST(Uuid, WritesUpperAndLowerAndParsesStrictly)
{
    const QUuid id(QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff"));
    EXPECT_EQ(uuidUpper(id), QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
    EXPECT_EQ(uuidLower(id), QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff"));
    // Hex digits of mixed case are accepted.
    EXPECT_EQ(parseUuid(u"6F9619FF-8B86-d011-B42D-00C04FC964FF"), id);
    // Rejected forms: braces, no hyphens, a non-hex digit, 35 characters, a leading space, and
    // empty text.
    for (const char16_t *bad : {u"{6F9619FF-8B86-D011-B42D-00C04FC964FF}", u"6F9619FF8B86D011B42D00C04FC964FF",
                                u"6F9619FF-8B86-D011-B42D-00C04FC964FG", u"6F9619FF-8B86-D011-B42D-00C04FC964F",
                                u" 6F9619FF-8B86-D011-B42D-00C04FC964F", u""})
        EXPECT_FALSE(parseUuid(QStringView(bad)).has_value()) << QString::fromUtf16(bad).toStdString();
    // The nil UUID still has a valid form, so it parses.
    EXPECT_TRUE(parseUuid(u"00000000-0000-0000-0000-000000000000").has_value());
}

TEST(TextUnits, CountsGraphemesAndScalars)
{
    const QString family = QString::fromUtf8("a\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7" "e\xCC\x81");
    // Three graphemes built from eight scalars; the last grapheme is two UTF-16 units, so a
    // two-grapheme prefix drops exactly those two units.
    EXPECT_EQ(graphemeCount(family), 3);
    EXPECT_EQ(scalarCount(family), 8);
    EXPECT_EQ(graphemePrefix(family, 2), family.left(family.size() - 2));
    // scalarPrefix counts scalars, not UTF-16 units, so one scalar keeps both units of the first
    // character and drops the x.
    EXPECT_EQ(scalarPrefix(QString::fromUtf8("\xF0\x9F\x98\x80x"), 1), QString::fromUtf8("\xF0\x9F\x98\x80"));
    // Asking for more graphemes than exist returns the whole text.
    EXPECT_EQ(graphemePrefix(u"abc", 10), QStringLiteral("abc"));
    EXPECT_EQ(graphemeCount(u""), 0);
}

// Qt 6.4's grapheme finder breaks inside a surrogate pair after Indic, Thai and Khmer
// letters; counts and prefixes follow ICU's rules and never split a pair.
TEST(TextUnits, NeverSplitsASurrogatePair)
{
    const QString ka = QString::fromUtf8("\xE0\xA4\x95"); // Devanagari KA
    const QString grin = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString thai = QString::fromUtf8("\xE0\xB8\x81"); // Thai KO KAI
    const QString khmer = QString::fromUtf8("\xE1\x9E\x80"); // Khmer KA
    struct Case {
        QString text;
        qsizetype count;
    };
    // The repeated case gives 28 graphemes, 14 times two, so many boundaries after Indic letters
    // are checked.
    for (const Case &c : {Case {ka + grin, 2}, Case {thai + grin, 2}, Case {khmer + grin + grin, 3},
             Case {(ka + grin).repeated(14), 28}, Case {grin + ka, 2}}) {
        EXPECT_EQ(graphemeCount(c.text), c.count) << c.text.toStdString();
        // Every prefix from 0 to count must hold exactly n graphemes and must never end on a high
        // surrogate, which would mean a split pair.
        for (qsizetype n = 0; n <= c.count; ++n) {
            const QString prefix = graphemePrefix(c.text, n);
            EXPECT_EQ(graphemeCount(prefix), n) << c.text.toStdString() << " " << n;
            EXPECT_FALSE(!prefix.isEmpty() && prefix.back().isHighSurrogate()) << c.text.toStdString() << " " << n;
        }
    }
    const QString tagged = QStringLiteral("ab") + (ka + grin).repeated(3);
    // In "ab" followed by KA and a pair, grapheme 3 is KA and grapheme 4 the whole pair.
    EXPECT_EQ(graphemePrefix(tagged, 3), QStringLiteral("ab") + ka);
    EXPECT_EQ(graphemePrefix(tagged, 4), QStringLiteral("ab") + ka + grin);
}

// One UTF-8 length, equal to the size of QString::toUtf8() (a lone surrogate is one "?").
TEST(TextUnits, Utf8LengthIsTheSizeOfTheEncodedText)
{
    // The halves are separated by x, so neither pairs; the string alone and a single high half are
    // the lone cases.
    QString lone;
    lone.append(QChar(0xD83D));
    lone.append(u'x');
    lone.append(QChar(0xDE00));
    for (const QString &text : {QString(), QStringLiteral("abc"),
             QString::fromUtf8("\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"), lone, QString(QChar(0xD83D))})
        EXPECT_EQ(utf8Length(text), text.toUtf8().size()) << text.toStdString();
}

TEST(TextUnits, TrimsByTheNamedClasses)
{
    // The leading tab, non-ASCII space and space go, but the trailing newline stays, since only
    // spaces and tabs are trimmed.
    EXPECT_EQ(trimSpacesAndTabs(QString::fromUtf8("\t\xC2\xA0 x y \n")), QStringLiteral("x y \n"));
    // Line breaks, non-ASCII separators and controls go from both ends, down to the vertical tab
    // at the end.
    EXPECT_EQ(trimSeparatorsAndControls(QString::fromUtf8("\r\n\xC2\x85\xE2\x80\xA8 x \x0B")), QStringLiteral("x"));
    EXPECT_TRUE(isCjkScalar(0x4E2D));
    EXPECT_FALSE(isCjkScalar(0xA000));
    // A combining mark counts as alphanumeric; a hyphen does not.
    EXPECT_TRUE(isAlphanumericScalar(0x0301));
    EXPECT_FALSE(isAlphanumericScalar(U'-'));
}

TEST(UnicodeRegex, UsesUnicodeClassesAndNeverMatchesWhenInvalid)
{
    // \w matching an accented letter shows Unicode classes are on; each pattern is built once as a
    // static.
    static const QRegularExpression word = unicodeRegex(QStringLiteral("^\\w+$"));
    EXPECT_TRUE(word.match(QString::fromUtf8("caf\xC3\xA9")).hasMatch());
    static const QRegularExpression broken = unicodeRegex(QStringLiteral("(unclosed"));
    // An invalid pattern matches nothing, not even its own text or empty text.
    EXPECT_FALSE(broken.match(QStringLiteral("(unclosed")).hasMatch());
    EXPECT_FALSE(broken.match(QString()).hasMatch());
}

TEST(Sha256, IsLowerCaseHex)
{
    // The SHA-256 of "abc" as 64 lower-case hex digits.
    EXPECT_EQ(sha256Hex(QStringLiteral("abc")), QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

TEST(NumberText, FormatsLocaleFree)
{
    struct Case {
        double value;
        const char *text;
    };
    // Whole numbers get ".0", negative zero keeps its sign, and 0.1 prints as the shortest text
    // that reads back. Large and small magnitudes switch to exponent form with at least two
    // exponent digits, as 1e+16 and 1e-05 show.
    for (const Case &c : {Case{48000, "48000.0"}, Case{0.25, "0.25"}, Case{-0.0, "-0.0"}, Case{1e16, "1e+16"},
                          Case{0.1, "0.1"}, Case{0.00001, "1e-05"}, Case{123.456, "123.456"}})
        EXPECT_EQ(shortestDoubleText(c.value), QLatin1StringView(c.text)) << c.value;
    // Rounds to the given number of decimals (1.23456 to 3 gives 1.235), with no grouping
    // separators.
    EXPECT_EQ(fixedText(1.23456, 3), QStringLiteral("1.235"));
    EXPECT_EQ(fixedText(1234567.0, 1), QStringLiteral("1234567.0"));
}

TEST(PrivateFiles, WritesAtomicallyWithPrivateModes)
{
    const QString root = applicationDataRoot();
    // The data root must lie inside the temporary home, so the test writes nowhere else.
    EXPECT_TRUE(root.startsWith(test::TemporaryHome::dataHome()));
    const QString path = root + QStringLiteral("/accounts/guest/replica.json");
    // The second write replaces the first; the intermediate folders are created by the first.
    ASSERT_TRUE(writePrivateFileAtomically(path, "first").has_value());
    ASSERT_TRUE(writePrivateFileAtomically(path, "second").has_value());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("second"));
    // Reads permission and special bits via stat, masking out the file type.
    const auto mode = [](const QString &p) {
        struct stat info {};
        ::stat(QFile::encodeName(p).constData(), &info);
        return info.st_mode & 07777;
    };
    // The file gets 0600 and a folder it made gets 0700.
    EXPECT_EQ(mode(path), 0600u);
    EXPECT_EQ(mode(root + QStringLiteral("/accounts")), 0700u);
    // No temporary files are left behind.
    EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(PrivateFiles, ReportsAFolderThatCannotBeMade)
{
    // A regular file stands where a folder is needed, so the second write must fail; the message
    // names one of the path parts.
    const QString blocker = test::TemporaryHome::home() + QStringLiteral("/file");
    ASSERT_TRUE(writePrivateFileAtomically(blocker, "x").has_value());
    auto result = writePrivateFileAtomically(blocker + QStringLiteral("/child.json"), "y");
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().contains(QStringLiteral("child.json")) || result.error().contains(QStringLiteral("file")));
}

// A replaced file survives a power cut only once its folder is on disk too: the folder is
// synchronised after the rename, and each folder made on the way after its creation.
TEST(PrivateFiles, SynchronisesTheFolderAfterTheRename)
{
    const QString home = test::TemporaryHome::home();
    test::SyncedFolders::clear();
    // Making a/b syncs home after creating a, and a after creating b: each parent once a child
    // exists in it.
    ASSERT_TRUE(ensurePrivateDirectory(home + QStringLiteral("/a/b")).has_value());
    QStringList paths;
    for (const auto &folder : test::SyncedFolders::all())
        paths.append(folder.path);
    EXPECT_TRUE(paths.contains(home)) << paths.join(u' ').toStdString();
    EXPECT_TRUE(paths.contains(home + QStringLiteral("/a"))) << paths.join(u' ').toStdString();

    test::SyncedFolders::clear();
    ASSERT_TRUE(writePrivateFileAtomically(home + QStringLiteral("/a/b/file.json"), "x").has_value());
    const auto synced = test::SyncedFolders::all();
    ASSERT_FALSE(synced.isEmpty());
    // The last sync is of the file's own folder, and it lists only file.json, so no temporary file
    // was still present then.
    EXPECT_EQ(synced.last().path, home + QStringLiteral("/a/b"));
    EXPECT_EQ(synced.last().entries, QStringList {QStringLiteral("file.json")});
}
