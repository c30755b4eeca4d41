/*
 * Exercises ResumeDocument::read, which turns a file path into an ImportedResume (title, text,
 * optional warning) or a ResumeReadError, and ResumeDocument::wordText, which extracts text from
 * Word body XML. The fixture writes each case's bytes into a temporary directory and hands every
 * read the same FakePdfEngine, whose pages, onPage and openError the PDF tests set before reading.
 * importError reduces a result to its ResumeImportError kind, so most cases compare one enum
 * value. The tests pin the order of checks: metadata and size before the type, a PDF's page count
 * before any page, and cancellation before each page.
 */
#include "core/library/ResumeDocument.h"
#include "core/library/WordTextReader.h"

#include "platform/documents/FakePdfEngine.h"
#include "support/DocxFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace brivane;
using namespace brivane::test;
using Kind = ResumeImportError::Kind;

namespace resume_document_test {

class ResumeDocumentTest : public ::testing::Test
{
protected:
    // Every case, whether plain text or a broken container, is written the same way, and the
    // returned path lives only as long as dir.
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        DocxFixture::write(path, bytes);
        return path;
    }

    // The default token is a fresh one that these tests never cancel.
    std::expected<ImportedResume, ResumeReadError> read(const QString &path, const CancelToken &cancel = {})
    {
        return ResumeDocument::read(path, pdf, cancel);
    }

    // Gives nullopt both on success and on errors of another type, such as FileSystemError or
    // Cancelled, so comparing with a Kind fails in those cases too.
    static std::optional<Kind> importError(const std::expected<ImportedResume, ResumeReadError> &result)
    {
        if (result)
            return std::nullopt;
        const ResumeImportError *error = result.error().as<ResumeImportError>();
        return error ? std::optional(error->kind) : std::nullopt;
    }

    // QTemporaryDir removes the directory, with every written file, when the fixture is destroyed.
    QTemporaryDir dir;
    FakePdfEngine pdf;
};

// error is checked only when text is empty, and it defaults to unreadable.
struct TextCase {
    const char *name;
    QString fileName;
    QByteArray bytes;
    std::optional<QString> text; // none: fails with `error`
    Kind error = Kind::unreadable;
};

TEST_F(ResumeDocumentTest, PlainTextAndMarkdownFiles)
{
    // Builds the UTF-16 little-endian form of "Jane Doe": a byte-order mark, then each ASCII byte
    // followed by a zero byte. The mark's first byte can never appear in UTF-8, so the read must
    // be unreadable.
    QByteArray utf16 = QByteArrayLiteral("\xFF\xFE");
    for (char c : QByteArrayLiteral("Jane Doe"))
        utf16 += QByteArray(1, c) + QByteArray(1, '\0');

    // The cases show that CR LF and a lone CR each become one LF, and that trimming removes white
    // space including the ideographic space U+3000. The extension is matched ignoring case, text
    // that trims to nothing is noText, and invalid UTF-8 is unreadable.
    const QList<TextCase> cases {
        {"crlf becomes lf and the text is trimmed", u"resume.txt"_qs, "\r\n  Jane Doe\r\nEngineer\r\n\n\t ",
            u"Jane Doe\nEngineer"_qs},
        {"a lone carriage return is a break", u"resume.txt"_qs, "a\rb", u"a\nb"_qs},
        {"CR CR LF is two breaks", u"resume.txt"_qs, "a\r\r\nb", u"a\n\nb"_qs},
        {"LF CR is two breaks", u"resume.txt"_qs, "a\n\rb", u"a\n\nb"_qs},
        {"mixed endings", u"resume.txt"_qs, "a\r\n\r\nb\rc\n\nd\r\r", u"a\n\nb\nc\n\nd"_qs},
        {"markdown keeps its markup", u"cv.md"_qs, "# Jane\n\n- **Rust**", u"# Jane\n\n- **Rust**"_qs},
        {"upper-case extension", u"CV.MARKDOWN"_qs, "Jane", u"Jane"_qs},
        {"multi-byte UTF-8", u"cv.txt"_qs, "Zoë 履歴書 😀", u"Zoë 履歴書 😀"_qs},
        {"UTF-16 is not UTF-8", u"cv.txt"_qs, utf16, std::nullopt, Kind::unreadable},
        {"a truncated UTF-8 sequence", u"cv.txt"_qs, "Jane \xE2\x82", std::nullopt, Kind::unreadable},
        {"an encoded surrogate", u"cv.txt"_qs, "Jane \xED\xA0\x80", std::nullopt, Kind::unreadable},
        {"an empty file", u"cv.txt"_qs, "", std::nullopt, Kind::noText},
        {"only white space", u"cv.txt"_qs, " \n\r\n\t\u3000", std::nullopt, Kind::noText},
        {"old Word format", u"cv.doc"_qs, "Jane", std::nullopt, Kind::unsupported},
        {"no extension", u"resume"_qs, "Jane", std::nullopt, Kind::unsupported},
        {"other extension", u"cv.rtf"_qs, "Jane", std::nullopt, Kind::unsupported},
    };
    for (const TextCase &c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = read(file(c.fileName, c.bytes));
        if (c.text) {
            ASSERT_TRUE(result.has_value()) << result.error().description().toStdString();
            EXPECT_EQ(result->text, *c.text);
            // Plain text and markdown reads carry no warning.
            EXPECT_EQ(result->warning, std::nullopt);
        } else {
            EXPECT_EQ(importError(result), c.error);
        }
    }
}

TEST_F(ResumeDocumentTest, TitleIsTheNameBeforeTheLastDotCutTo160Characters)
{
    // The title is everything before the last dot, so the earlier dots stay.
    EXPECT_EQ(read(file(u"Jane.Doe.resume.v2.txt"_qs, "x"))->title, u"Jane.Doe.resume.v2"_qs);
    const QString longName = QString(200, u'n');
    EXPECT_EQ(read(file(longName + u".txt"_qs, "x"))->title, QString(160, u'n'));
    // The cut counts user-perceived characters: a letter with a combining accent is one and
    // is never split.
    const QString accent = u"e\u0301"_qs;
    // Each accented letter is two UTF-16 units but one character. The 163 characters are cut to
    // 160: the 155 plain letters plus 5 accented ones, which is 165 code units.
    const QString name = QString(155, u'a') + accent.repeated(8);
    EXPECT_EQ(read(file(name + u".txt"_qs, "x"))->title, QString(155, u'a') + accent.repeated(5));
}

TEST_F(ResumeDocumentTest, TextLimitCountsScalarsAfterTrimming)
{
    const QByteArray emoji = QByteArrayLiteral("😀");
    // Each emoji is one scalar but two UTF-16 units, hence the doubled size. The surrounding
    // newlines and spaces are trimmed before counting, so they do not push the text over the
    // limit.
    const QByteArray atLimit = "\n\n" + emoji.repeated(ResumeDocument::maxTextScalars) + "\n\n  ";
    const auto accepted = read(file(u"a.txt"_qs, atLimit));
    ASSERT_TRUE(accepted.has_value());
    EXPECT_EQ(accepted->text.size(), 2 * ResumeDocument::maxTextScalars);
    // One scalar over the limit, with nothing to trim, is tooLong.
    EXPECT_EQ(importError(read(file(u"b.txt"_qs, emoji.repeated(ResumeDocument::maxTextScalars + 1)))), Kind::tooLong);
}

TEST_F(ResumeDocumentTest, FileSizeLimitComesBeforeTheType)
{
    // maxBytes of spaces with "hello" at the start: a file exactly at the limit is read and trims
    // to "hello".
    QByteArray atLimit(ResumeDocument::maxBytes, ' ');
    atLimit.replace(0, 5, "hello");
    const auto accepted = read(file(u"big.txt"_qs, atLimit));
    ASSERT_TRUE(accepted.has_value());
    EXPECT_EQ(accepted->text, u"hello"_qs);

    const QByteArray over = atLimit + ' ';
    // One byte over is tooLarge for every extension. That includes .doc, which would otherwise be
    // unsupported, and .pdf and .docx, whose content is never parsed.
    for (const QString &name : {u"big2.txt"_qs, u"big.doc"_qs, u"big.pdf"_qs, u"big.docx"_qs}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(importError(read(file(name, over))), Kind::tooLarge);
    }
}

TEST_F(ResumeDocumentTest, NonRegularAndMissingFiles)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"folder.txt"_qs));
    // A directory is refused as unreadable even with a .txt name.
    EXPECT_EQ(importError(read(dir.filePath(u"folder.txt"_qs))), Kind::unreadable);

    // A pipe would block a reader forever; it is refused from its metadata.
    const QString fifo = dir.filePath(u"pipe.txt"_qs);
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(importError(read(fifo)), Kind::unreadable);

    // A missing file is a FileSystemError, not a ResumeImportError, so importError would give
    // nullopt here and the error type is checked directly.
    const auto missing = read(dir.filePath(u"missing.pdf"_qs));
    ASSERT_FALSE(missing.has_value());
    EXPECT_TRUE(missing.error().is<FileSystemError>());
    EXPECT_FALSE(missing.error().description().isEmpty());
}

struct WordCase {
    const char *name;
    QByteArray bodyXml;
    // When text is empty, wordText must fail with malformedWord.
    std::optional<QString> text; // none: malformedWord
};

TEST_F(ResumeDocumentTest, WordBodyText)
{
    const QByteArray wordNs = WordTextReader::wordNamespace.toUtf8();
    const QByteArray strictNs = WordTextReader::strictNamespace.toUtf8();
    // wrap puts inner between body tags of a document whose w prefix binds to ns, so the same
    // content can run under either namespace.
    const auto wrap = [](const QByteArray &ns, const QByteArray &inner) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document xmlns:w=\"" + ns + "\"><w:body>" + inner
            + "</w:body></w:document>";
    };
    // This is the length of the XML declaration that wrap emits. mid(prologSize) drops it, so a
    // case can put its own prolog and DOCTYPE in front.
    const qsizetype prologSize = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>").size();
    // In the expected strings, w:t adds its text, w:tab adds a tab, and w:br, w:cr and each
    // paragraph end add a break, so the empty <w:p/> adds the last of three. The table output fits
    // a tab after each cell and a break after the row. Anything inside w:del adds nothing, however
    // deep. A body with no character at all, any DOCTYPE, an entity, or invalid UTF-8 is
    // malformed.
    const QList<WordCase> cases {
        {"paragraphs, tabs and breaks",
            wrap(wordNs,
                "<w:p><w:r><w:t>Jane</w:t><w:tab/><w:t xml:space=\"preserve\">Doe </w:t><w:br/>"
                "<w:t>Engineer</w:t><w:cr/></w:r></w:p><w:p/>"),
            u"Jane\tDoe \nEngineer\n\n\n"_qs},
        {"one table row of two cells",
            wrap(wordNs,
                "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>A</w:t></w:r></w:p></w:tc>"
                "<w:tc><w:p><w:r><w:t>B</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"),
            u"A\n\tB\n\t\n"_qs},
        {"tracked deletions, nested, leave nothing",
            wrap(wordNs,
                "<w:p><w:r><w:t>keep </w:t></w:r><w:del><w:r><w:delText>gone</w:delText><w:t>gone</w:t>"
                "</w:r><w:del><w:r><w:t>deeper</w:t><w:br/></w:r></w:del><w:tab/></w:del><w:r><w:t>this</w:t>"
                "</w:r></w:p><w:p><w:r><w:t>after</w:t></w:r></w:p>"),
            u"keep this\nafter\n"_qs},
        {"tab stops in paragraph properties add tabs",
            wrap(wordNs,
                "<w:p><w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"720\"/></w:tabs></w:pPr>"
                "<w:r><w:t>x</w:t></w:r></w:p>"),
            u"\tx\n"_qs},
        {"the strict namespace", wrap(strictNs, "<w:p><w:r><w:t>strict</w:t></w:r></w:p>"), u"strict\n"_qs},
        {"other namespaces and CDATA add nothing",
            wrap(wordNs,
                "<w:p><o:t xmlns:o=\"urn:other\">no</o:t><t>no</t><w:r><w:t>yes<![CDATA[ no]]>&amp;"
                "</w:t></w:r></w:p>"),
            u"yes&\n"_qs},
        {"no character at all", wrap(wordNs, "<w:sectPr/>"), std::nullopt},
        {"a document type declaration in lower case",
            "<?xml version=\"1.0\"?><!doctype w:document>" + wrap(wordNs, "<w:p/>").mid(prologSize), std::nullopt},
        {"an entity declaration",
            "<?xml version=\"1.0\"?><!DOCTYPE w:document [<!ENTITY big \"xx\">]>"
                + wrap(wordNs, "<w:p><w:r><w:t>&big;</w:t></w:r></w:p>").mid(prologSize),
            std::nullopt},
        {"not XML", "this is not xml", std::nullopt},
        {"unterminated", wrap(wordNs, "<w:p><w:r><w:t>x</w:t></w:r></w:p>").chopped(10), std::nullopt},
        {"not UTF-8", wrap(wordNs, "<w:p><w:r><w:t>\xFF</w:t></w:r></w:p>"), std::nullopt},
        {"an undeclared entity", wrap(wordNs, "<w:p><w:r><w:t>&ext;</w:t></w:r></w:p>"), std::nullopt},
    };
    for (const WordCase &c : cases) {
        SCOPED_TRACE(c.name);
        // wordText is called directly on the body XML, with no container or file.
        const auto result = ResumeDocument::wordText(c.bodyXml);
        if (c.text) {
            ASSERT_TRUE(result.has_value());
            EXPECT_EQ(*result, *c.text);
        } else {
            EXPECT_EQ(result, std::unexpected(ResumeImportError {Kind::malformedWord}));
        }
    }
}

TEST_F(ResumeDocumentTest, WordDocumentsReadFromTheContainer)
{
    const auto result = read(file(u"Jane Doe.docx"_qs,
        DocxFixture::document(DocxFixture::paragraph("Jane Doe") + DocxFixture::paragraph("Staff engineer"))));
    ASSERT_TRUE(result.has_value()) << result.error().description().toStdString();
    EXPECT_EQ(result->title, u"Jane Doe"_qs);
    // The trailing paragraph break is trimmed, and the title comes from the file name without its
    // extension.
    EXPECT_EQ(result->text, u"Jane Doe\nStaff engineer"_qs);
    EXPECT_EQ(result->warning, ResumeDocument::wordWarning);

    const auto upper = read(file(u"CV.DOCX"_qs, DocxFixture::document(DocxFixture::paragraph("x"))));
    EXPECT_TRUE(upper.has_value());

    // Two empty paragraphs give only breaks, which trim to nothing, so this is noText. A body with
    // no character at all is instead rejected by wordText as malformed.
    EXPECT_EQ(importError(read(file(u"empty.docx"_qs, DocxFixture::document("<w:p/><w:p></w:p>")))), Kind::noText);
}

TEST_F(ResumeDocumentTest, DamagedOrForeignContainersAreMalformedWord)
{
    const QByteArray good = DocxFixture::document(DocxFixture::paragraph("Jane"));
    QByteArray flipped = good;
    // Corrupt the compressed body: the member's checksum no longer matches.
    const qsizetype data = flipped.indexOf("word/document.xml") + 17;
    for (qsizetype i = data + 2; i < data + 12; ++i)
        flipped[i] = static_cast<char>(flipped[i] ^ 0x5A);

    const QList<std::pair<const char *, QByteArray>> cases {
        {"plain text named .docx", "Jane Doe, engineer"},
        {"empty file", ""},
        {"no body member", DocxFixture::container({{u"word/other.xml"_qs, DocxFixture::body("<w:p/>")}})},
        {"a truncated container", good.left(good.size() / 2)},
        {"a damaged member", flipped},
        {"a body that is no XML", DocxFixture::container({{u"word/document.xml"_qs, "<<<"}})},
    };
    for (const auto &[name, bytes] : cases) {
        SCOPED_TRACE(name);
        // Every failure, from plain text to a damaged member, is reported as malformedWord rather
        // than unreadable.
        EXPECT_EQ(importError(read(file(u"cv.docx"_qs, bytes))), Kind::malformedWord);
    }
}

// Overwrites the uncompressed size of every entry, in the local headers and the central
// directory, so the container lies about how big its member is.
QByteArray declaringSize(QByteArray zip, quint32 size)
{
    // patch rewrites the four bytes at offset past every occurrence of signature, lowest byte
    // first, so 100 becomes 0x64 followed by three zero bytes. Searching again from at + 4 finds
    // the next header.
    const auto patch = [&](const QByteArray &signature, qsizetype offset) {
        for (qsizetype at = zip.indexOf(signature); at >= 0; at = zip.indexOf(signature, at + 4)) {
            for (int i = 0; i < 4; ++i)
                zip[at + offset + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
        }
    };
    // Offset 22 in a local file header and offset 24 in a central directory header are the
    // uncompressed-size fields of the ZIP format.
    patch(QByteArray("PK\x03\x04", 4), 22);
    patch(QByteArray("PK\x01\x02", 4), 24);
    return zip;
}

TEST_F(ResumeDocumentTest, WordBodyAboveTheLimitStopsWhateverItDeclares)
{
    // About 5 MiB of body that deflates to a few KiB.
    const QByteArray huge = DocxFixture::body(DocxFixture::paragraph(QByteArray(5 * 1024 * 1024, 'a')));
    const QByteArray bomb = DocxFixture::container({{u"word/document.xml"_qs, huge}});
    // The container is small, so only the inflated size can trip the limit.
    ASSERT_LT(bomb.size(), 64 * 1024);
    EXPECT_EQ(importError(read(file(u"bomb.docx"_qs, bomb))), Kind::tooLarge);
    // The bomb still fails when it declares only 100 bytes, so the limit applies to the bytes
    // actually inflated, not to the declared size.
    EXPECT_EQ(importError(read(file(u"liar.docx"_qs, declaringSize(bomb, 100)))), Kind::tooLarge);

    // Exactly at the limit is read.
    const QByteArray frame = DocxFixture::body(DocxFixture::paragraph(""));
    // frame is the body with an empty paragraph. Filling it with maxWordBodyBytes - frame.size()
    // spaces plus "x" lands one byte over, and one space fewer lands exactly on the limit.
    const QByteArray atLimit = DocxFixture::body(
        DocxFixture::paragraph(QByteArray(ResumeDocument::maxWordBodyBytes - frame.size(), ' ') + "x"));
    ASSERT_EQ(atLimit.size(), ResumeDocument::maxWordBodyBytes + 1);
    const QByteArray exact = DocxFixture::body(
        DocxFixture::paragraph(QByteArray(ResumeDocument::maxWordBodyBytes - frame.size() - 1, ' ') + "x"));
    ASSERT_EQ(exact.size(), ResumeDocument::maxWordBodyBytes);
    const auto accepted = read(file(u"exact.docx"_qs, DocxFixture::container({{u"word/document.xml"_qs, exact}})));
    ASSERT_TRUE(accepted.has_value());
    // The spaces trim away, leaving "x".
    EXPECT_EQ(accepted->text, u"x"_qs);
    EXPECT_EQ(importError(read(file(u"over.docx"_qs, DocxFixture::container({{u"word/document.xml"_qs, atLimit}})))),
        Kind::tooLarge);
}

TEST_F(ResumeDocumentTest, CancelledWordReadStopsWithCancelled)
{
    CancelToken cancel;
    // The token is cancelled before the read starts, and the error is Cancelled rather than a
    // ResumeImportError.
    cancel.cancel();
    const auto result = read(file(u"cv.docx"_qs, DocxFixture::document(DocxFixture::paragraph("Jane"))), cancel);
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().is<Cancelled>());
}

TEST_F(ResumeDocumentTest, PdfPagesJoinWithAWarningForEmptyPages)
{
    // A nullopt page has no extractable text, and the warning counts it.
    pdf.pages = {u"  First page\n"_qs, std::nullopt, u"Third"_qs};
    const auto result = read(file(u"Resume.PDF"_qs, "%PDF"));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->title, u"Resume"_qs);
    EXPECT_EQ(result->text, u"First page\n\n\n\nThird"_qs);
    EXPECT_EQ(result->warning,
        u"1 page(s) contained no extractable text. Check that no experience or dates are "
        "missing before saving."_qs);

    pdf.pages = {u" "_qs, std::nullopt};
    // A white-space page and a textless page leave nothing after trimming, so the result is
    // noText.
    EXPECT_EQ(importError(read(file(u"scan.pdf"_qs, "%PDF"))), Kind::noText);
}

TEST_F(ResumeDocumentTest, PdfPageLimitAndEngineErrors)
{
    pdf.pages = QList<std::optional<QString>>(ResumeDocument::maxPages, u"page"_qs);
    // Exactly maxPages pages are accepted.
    EXPECT_TRUE(read(file(u"fifty.pdf"_qs, "%PDF")).has_value());

    int taken = 0;
    pdf.onPage = [&taken](int) { ++taken; };
    pdf.pages.append(u"page"_qs);
    EXPECT_EQ(importError(read(file(u"more.pdf"_qs, "%PDF"))), Kind::tooManyPages);
    // No page is read when there is one page too many, so the page count is checked before
    // extraction.
    EXPECT_EQ(taken, 0);

    for (Kind kind : {Kind::unreadable, Kind::locked}) {
        // The engine's open error comes back with the same kind.
        pdf.openError = ResumeImportError {kind};
        EXPECT_EQ(importError(read(file(u"x.pdf"_qs, "%PDF"))), kind);
    }
}

TEST_F(ResumeDocumentTest, CancellingDuringThePagesStopsBeforeTheNextPage)
{
    CancelToken cancel;
    int taken = 0;
    pdf.pages = {u"one"_qs, u"two"_qs, u"three"_qs};
    // Cancelling inside the callback for page 1 still lets that page finish. taken == 2 shows that
    // page 2 was never read.
    pdf.onPage = [&](int index) {
        ++taken;
        if (index == 1)
            cancel.cancel();
    };
    const auto result = read(file(u"cv.pdf"_qs, "%PDF"), cancel);
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().is<Cancelled>());
    EXPECT_EQ(taken, 2);
}

} // namespace resume_document_test
