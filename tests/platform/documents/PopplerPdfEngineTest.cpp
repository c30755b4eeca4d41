#include "platform/documents/PopplerPdfEngine.h"

#include "core/library/ResumeDocument.h"
#include "support/DocxFixture.h"
#include "support/PdfTextHelper.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

using namespace brivane;
using namespace brivane::test;
using Kind = ResumeImportError::Kind;

namespace {

// A PDF of the given pages, each holding its lines of text; an empty list is a page with
// nothing on it.
QByteArray pdfOf(const QList<QStringList> &pages)
{
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(72);
        QPainter painter(&writer);
        QFont font = painter.font();
        font.setPointSize(12);
        painter.setFont(font);
        for (qsizetype page = 0; page < pages.size(); ++page) {
            if (page > 0)
                writer.newPage();
            int y = 60;
            for (const QString &line : pages[page]) {
                painter.drawText(50, y, line);
                y += 20;
            }
        }
    }
    return bytes;
}

// A PDF of the given objects, numbered from 1, whose catalog is object 1.
QByteArray pdfOfObjects(const QList<QByteArray> &objects, const QByteArray &trailer = {})
{
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R " + trailer
        + " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

QByteArray stream(const QByteArray &dictionary, const QByteArray &data)
{
    return "<< " + dictionary + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// A small PDF under the standard security handler whose user password is not empty: the
// keys below belong to no password this reader tries.
QByteArray encryptedPdf()
{
    return pdfOfObjects(
        {
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
            "<< /Filter /Standard /V 1 /R 2 /P -44 "
            "/O <6b1f3a9c0d2e4f5a6b7c8d9e0f1a2b3c4d5e6f708192a3b4c5d6e7f8091a2b3c> "
            "/U <0f1e2d3c4b5a69788796a5b4c3d2e1f00112233445566778899aabbccddeeff0> >>",
        },
        "/Encrypt 4 0 R /ID [<00112233445566778899aabbccddeeff> <00112233445566778899aabbccddeeff>]");
}

// One page drawing form 0; form n draws form n + 1 ten times, and the last form shows one
// letter: 10^depth letters to extract from a file of about 1.5 KB.
QByteArray nestedFormsPdf(int depth)
{
    QList<QByteArray> objects {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 5 0 R "
        "/Resources << /Font << /F 4 0 R >> /XObject << /X 6 0 R >> >> >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        stream("", "/X Do"),
    };
    for (int level = 0; level <= depth; ++level) {
        const QByteArray form = "/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources << /Font << /F 4 0 R >>";
        if (level < depth) {
            const QByteArray next = QByteArray::number(objects.size() + 2);
            objects.append(stream(form + " /XObject << /X " + next + " 0 R >> >>", QByteArray("/X Do ").repeated(10)));
        } else {
            objects.append(stream(form + " >>", "BT /F 12 Tf 10 10 Td (a) Tj ET"));
        }
    }
    return pdfOfObjects(objects);
}

// One page whose contents name one compressed stream of a megabyte of blanks `copies`
// times: a gigabyte of content to scan from a file of a few KB.
QByteArray blankContentsPdf(int copies)
{
    const QByteArray blanks = qCompress(QByteArray(1024 * 1024, ' '), 9).mid(4);
    QByteArray contents = "[";
    for (int copy = 0; copy < copies; ++copy)
        contents += " 4 0 R";
    return pdfOfObjects({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents " + contents + " ] >>",
        stream("/Filter /FlateDecode", blanks),
    });
}

// Helper processes this test program started that are still there.
int runningHelpers()
{
    int found = 0;
    const QByteArray parent = QByteArray::number(QCoreApplication::applicationPid());
    for (const QString &entry : QDir(u"/proc"_qs).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(u"/proc/"_qs + entry + u"/stat"_qs);
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // pid (comm) state ppid …; the name may hold spaces, so split after its ")".
        const qsizetype close = line.lastIndexOf(')');
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (line.contains("(brivane-pdf-tex") && fields.size() > 1 && fields[1] == parent)
            ++found;
    }
    return found;
}

class PopplerPdfEngineTest : public ::testing::Test
{
protected:
    std::expected<ImportedResume, ResumeReadError> read(
        const QString &name, const QByteArray &bytes, const CancelToken &cancel = {})
    {
        return readWith(engine, name, bytes, cancel);
    }

    std::expected<ImportedResume, ResumeReadError> readWith(
        const PdfEngine &pdf, const QString &name, const QByteArray &bytes, const CancelToken &cancel = {})
    {
        const QString path = dir.filePath(name);
        DocxFixture::write(path, bytes);
        return ResumeDocument::read(path, pdf, cancel);
    }

    static std::optional<Kind> importError(const std::expected<ImportedResume, ResumeReadError> &result)
    {
        if (result)
            return std::nullopt;
        const ResumeImportError *error = result.error().as<ResumeImportError>();
        return error ? std::optional(error->kind) : std::nullopt;
    }

    QTemporaryDir dir;
    PopplerPdfEngine engine {pdfTextHelper()};
};

TEST_F(PopplerPdfEngineTest, ReadsPagesAndCountsEmptyOnes)
{
    const auto result
        = read(u"Jane Doe — resume.PDF"_qs, pdfOf({{u"Jane Doe"_qs, u"Senior engineer"_qs}, {}, {u"Education"_qs}}));
    ASSERT_TRUE(result.has_value()) << result.error().description().toStdString();
    EXPECT_EQ(result->title, u"Jane Doe — resume"_qs);
    EXPECT_EQ(result->text, u"Jane Doe\nSenior engineer\n\n\n\nEducation"_qs);
    EXPECT_EQ(result->warning,
        u"1 page(s) contained no extractable text. Check that no experience or dates are "
        "missing before saving."_qs);
}

TEST_F(PopplerPdfEngineTest, PageLimitIsCheckedBeforeAnyText)
{
    QList<QStringList> pages(ResumeDocument::maxPages, QStringList {u"page"_qs});
    const auto fifty = read(u"fifty.pdf"_qs, pdfOf(pages));
    ASSERT_TRUE(fifty.has_value());
    EXPECT_EQ(fifty->warning, std::nullopt);
    pages.append(QStringList {u"page"_qs});
    EXPECT_EQ(importError(read(u"more.pdf"_qs, pdfOf(pages))), Kind::tooManyPages);
}

TEST_F(PopplerPdfEngineTest, FailuresOfTheDocument)
{
    EXPECT_EQ(importError(read(u"blank.pdf"_qs, pdfOf({{}, {}}))), Kind::noText);
    EXPECT_EQ(importError(read(u"locked.pdf"_qs, encryptedPdf())), Kind::locked);
    EXPECT_EQ(importError(read(u"garbage.pdf"_qs, "%PDF-1.7\nthis is not a document")), Kind::unreadable);
    EXPECT_EQ(importError(read(u"empty.pdf"_qs, "")), Kind::unreadable);
    EXPECT_EQ(importError(read(u"word.pdf"_qs, DocxFixture::document(DocxFixture::paragraph("x")))), Kind::unreadable);
}

TEST_F(PopplerPdfEngineTest, TruncatedDocumentEndsWithAResultNotACrash)
{
    const QByteArray whole = pdfOf({{u"Jane"_qs}, {u"Doe"_qs}});
    for (qsizetype size : {whole.size() / 4, whole.size() / 2, whole.size() - 30}) {
        const auto result = read(u"cut.pdf"_qs, whole.left(size));
        if (!result) {
            EXPECT_TRUE(result.error().is<ResumeImportError>());
        }
    }
}

TEST_F(PopplerPdfEngineTest, CancelledBeforeThePagesGivesCancelled)
{
    CancelToken cancel;
    cancel.cancel();
    const auto result = read(u"cv.pdf"_qs, pdfOf({{u"Jane"_qs}}), cancel);
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().is<Cancelled>());
}

TEST_F(PopplerPdfEngineTest, AHostilePageEndsAtItsTimeLimitAsUnreadable)
{
    PopplerPdfEngine::Limits limits;
    limits.stepTimeout = std::chrono::seconds(1);
    const PopplerPdfEngine bounded(pdfTextHelper(), limits);
    const QList<std::pair<const char *, QByteArray>> cases {
        {"forms nested eight deep", nestedFormsPdf(8)},
        {"a gigabyte of blank content", blankContentsPdf(1024)},
    };
    for (const auto &[name, bytes] : cases) {
        SCOPED_TRACE(name);
        ASSERT_LT(bytes.size(), 16 * 1024);
        EXPECT_EQ(importError(readWith(bounded, u"hostile.pdf"_qs, bytes)), Kind::unreadable);
        EXPECT_EQ(runningHelpers(), 0);
    }
    // The same limits read an ordinary document.
    EXPECT_TRUE(readWith(bounded, u"cv.pdf"_qs, pdfOf({{u"Jane"_qs}})).has_value());
}

TEST_F(PopplerPdfEngineTest, AHelperOutOfMemoryIsUnreadable)
{
    // Too little address space for the helper to load at all: the limit reaches the child,
    // and a helper that dies of it reads as an unreadable document.
    PopplerPdfEngine::Limits limits;
    limits.memoryBytes = 16 * 1024 * 1024;
    const PopplerPdfEngine starved(pdfTextHelper(), limits);
    EXPECT_EQ(importError(readWith(starved, u"cv.pdf"_qs, pdfOf({{u"Jane"_qs}}))), Kind::unreadable);
    EXPECT_EQ(runningHelpers(), 0);
}

TEST_F(PopplerPdfEngineTest, CancellingDuringAPageStopsTheHelperAtOnce)
{
    PopplerPdfEngine::Limits limits;
    limits.stepTimeout = std::chrono::minutes(10);
    const PopplerPdfEngine bounded(pdfTextHelper(), limits);
    CancelToken cancel;
    std::thread canceller([cancel] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        cancel.cancel();
    });
    const auto result = readWith(bounded, u"hostile.pdf"_qs, nestedFormsPdf(8), cancel);
    canceller.join();
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().is<Cancelled>());
    EXPECT_EQ(runningHelpers(), 0);
}

TEST_F(PopplerPdfEngineTest, AMissingHelperIsReportedAsSuch)
{
    const PopplerPdfEngine missing(dir.filePath(u"no-such-helper"_qs));
    const auto result = readWith(missing, u"cv.pdf"_qs, pdfOf({{u"Jane"_qs}}));
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().is<FileSystemError>());
    EXPECT_FALSE(result.error().description().isEmpty());
}

} // namespace
