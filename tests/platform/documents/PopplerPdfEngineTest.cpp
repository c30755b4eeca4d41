#include "platform/documents/PopplerPdfEngine.h"

#include "core/library/ResumeDocument.h"
#include "support/DocxFixture.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

// A small PDF under the standard security handler whose user password is not empty: the
// keys below belong to no password this reader tries.
QByteArray encryptedPdf()
{
    QList<QByteArray> objects {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
        "<< /Filter /Standard /V 1 /R 2 /P -44 "
        "/O <6b1f3a9c0d2e4f5a6b7c8d9e0f1a2b3c4d5e6f708192a3b4c5d6e7f8091a2b3c> "
        "/U <0f1e2d3c4b5a69788796a5b4c3d2e1f00112233445566778899aabbccddeeff0> >>",
    };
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
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1)
        + " /Root 1 0 R /Encrypt 4 0 R /ID [<00112233445566778899aabbccddeeff> "
          "<00112233445566778899aabbccddeeff>] >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

class PopplerPdfEngineTest : public ::testing::Test
{
protected:
    std::expected<ImportedResume, ResumeReadError> read(
        const QString &name, const QByteArray &bytes, const CancelToken &cancel = {})
    {
        const QString path = dir.filePath(name);
        DocxFixture::write(path, bytes);
        return ResumeDocument::read(path, engine, cancel);
    }

    static std::optional<Kind> importError(const std::expected<ImportedResume, ResumeReadError> &result)
    {
        if (result)
            return std::nullopt;
        const ResumeImportError *error = result.error().as<ResumeImportError>();
        return error ? std::optional(error->kind) : std::nullopt;
    }

    QTemporaryDir dir;
    PopplerPdfEngine engine;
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

} // namespace
