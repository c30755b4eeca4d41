/*
 * Checks PDF reading through `PopplerPdfEngine` as `ResumeDocument::read` uses it. PDFs come from
 * `QPdfWriter` or `PdfFixture`; each test writes one into a temporary folder, reads it back, and
 * checks the text, the warning or the kind of import error. The engine runs a helper process under
 * `Limits`: processor time per step, a wall-clock timeout and a memory cap. Hostile documents must
 * end as unreadable or cancelled with no helper left running. `ProcessorContention` pins the
 * calling thread, and anything it starts, to one processor shared with busy loops.
 */
#include "platform/documents/PopplerPdfEngine.h"

#include "core/library/ResumeDocument.h"
#include "support/DocxFixture.h"
#include "support/PdfFixture.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sched.h>

using namespace brivane;
using namespace brivane::test;
using Kind = ResumeImportError::Kind;

namespace poppler_pdf_engine_test {

// A PDF of the given pages, each holding its lines of text; an empty list is a page with
// nothing on it.
QByteArray pdfOf(const QList<QStringList> &pages)
{
    QByteArray bytes;
    {
        // The inner scope destroys the painter and the writer, which finishes the document, before
        // the bytes are returned.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // At 72 dpi, coordinates are points. The text starts at x = 50 with its first baseline at
        // y = 60, and lines sit 20 points apart.
        writer.setResolution(72);
        QPainter painter(&writer);
        QFont font = painter.font();
        font.setPointSize(12);
        painter.setFont(font);
        for (qsizetype page = 0; page < pages.size(); ++page) {
            // New pages are added only between entries, so an entry with no lines still becomes
            // one page with nothing on it.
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
    // The trailer makes object 4, the fourth entry, the document's encryption dictionary.
    return PdfFixture::ofObjects(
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

// Busy loops that share one processor with the calling thread, and so with every process
// that thread starts, while this lives: a computer far busier than it has cores.
class ProcessorContention
{
public:
    explicit ProcessorContention(int loops)
    {
        // Saves the current affinity so the destructor can restore it. If the save fails, `held()`
        // is false and nothing is pinned.
        m_held = sched_getaffinity(0, sizeof m_saved, &m_saved) == 0;
        if (!m_held)
            return;
        int processor = 0;
        // Picks the lowest-numbered processor in the saved set.
        while (processor < CPU_SETSIZE && !CPU_ISSET(processor, &m_saved))
            ++processor;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(processor, &one);
        // Pins the calling thread to that single processor; threads and processes it starts
        // afterwards inherit the setting. Loops are started only if the pin succeeded.
        m_held = sched_setaffinity(0, sizeof one, &one) == 0;
        for (int i = 0; m_held && i < loops; ++i) {
            // Each loop pins itself to the same processor and spins until `m_stop` is set.
            m_loops.emplace_back([this, one] {
                pthread_setaffinity_np(pthread_self(), sizeof one, &one);
                while (!m_stop.load(std::memory_order_relaxed)) { }
            });
        }
    }

    ~ProcessorContention()
    {
        // Sets the flag before joining; a join without it would wait forever on a spinning loop.
        m_stop = true;
        for (std::thread &loop : m_loops)
            loop.join();
        // Puts the thread's original affinity back once the loops are gone.
        sched_setaffinity(0, sizeof m_saved, &m_saved);
    }

    ProcessorContention(const ProcessorContention &) = delete;
    ProcessorContention &operator=(const ProcessorContention &) = delete;

    // Tests assert this before relying on the contention actually being in place.
    [[nodiscard]] bool held() const { return m_held; }

private:
    cpu_set_t m_saved {};
    bool m_held = false;
    std::atomic<bool> m_stop {false};
    std::vector<std::thread> m_loops;
};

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
        // `ResumeDocument::read` goes by path, and the title it returns comes from this file name.
        const QString path = dir.filePath(name);
        DocxFixture::write(path, bytes);
        return ResumeDocument::read(path, pdf, cancel);
    }

    // Returns `nullopt` both on success and for errors that are not a `ResumeImportError`.
    static std::optional<Kind> importError(const std::expected<ImportedResume, ResumeReadError> &result)
    {
        if (result)
            return std::nullopt;
        const ResumeImportError *error = result.error().as<ResumeImportError>();
        return error ? std::optional(error->kind) : std::nullopt;
    }

    QTemporaryDir dir;
    // Uses the fixture's helper with default limits.
    PopplerPdfEngine engine {PdfFixture::helper()};
};

TEST_F(PopplerPdfEngineTest, ReadsPagesAndCountsEmptyOnes)
{
    const auto result
        = read(u"Jane Doe — resume.PDF"_qs, pdfOf({{u"Jane Doe"_qs, u"Senior engineer"_qs}, {}, {u"Education"_qs}}));
    ASSERT_TRUE(result.has_value()) << result.error().description().toStdString();
    // The extension is dropped even when written as `.PDF`.
    EXPECT_EQ(result->title, u"Jane Doe — resume"_qs);
    // The expected text is the three pages joined by blank lines: the first page, `\n\n`, the
    // empty second page, `\n\n`, then the third.
    EXPECT_EQ(result->text, u"Jane Doe\nSenior engineer\n\n\n\nEducation"_qs);
    // The empty middle page gives a count of 1.
    EXPECT_EQ(result->warning,
        u"1 page(s) contained no extractable text. Check that no experience or dates are "
        "missing before saving."_qs);
}

TEST_F(PopplerPdfEngineTest, PageLimitIsCheckedBeforeAnyText)
{
    // Exactly `maxPages` pages read without a warning; one page more fails with `tooManyPages`.
    QList<QStringList> pages(ResumeDocument::maxPages, QStringList {u"page"_qs});
    const auto fifty = read(u"fifty.pdf"_qs, pdfOf(pages));
    ASSERT_TRUE(fifty.has_value());
    EXPECT_EQ(fifty->warning, std::nullopt);
    pages.append(QStringList {u"page"_qs});
    EXPECT_EQ(importError(read(u"more.pdf"_qs, pdfOf(pages))), Kind::tooManyPages);
}

TEST_F(PopplerPdfEngineTest, FailuresOfTheDocument)
{
    // When no page has text the read fails with `noText`; it is not reported as a warning.
    EXPECT_EQ(importError(read(u"blank.pdf"_qs, pdfOf({{}, {}}))), Kind::noText);
    EXPECT_EQ(importError(read(u"locked.pdf"_qs, encryptedPdf())), Kind::locked);
    // A bare header, an empty file and a Word document under a `.pdf` name all count as
    // unreadable.
    EXPECT_EQ(importError(read(u"garbage.pdf"_qs, "%PDF-1.7\nthis is not a document")), Kind::unreadable);
    EXPECT_EQ(importError(read(u"empty.pdf"_qs, "")), Kind::unreadable);
    EXPECT_EQ(importError(read(u"word.pdf"_qs, DocxFixture::document(DocxFixture::paragraph("x")))), Kind::unreadable);
}

TEST_F(PopplerPdfEngineTest, TruncatedDocumentEndsWithAResultNotACrash)
{
    const QByteArray whole = pdfOf({{u"Jane"_qs}, {u"Doe"_qs}});
    // Cuts at a quarter, at half, and 30 bytes short of the end. Success is allowed, but any
    // failure must be a `ResumeImportError`.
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
    // The token is cancelled before the read starts, so the result is `Cancelled`, not an import
    // error.
    cancel.cancel();
    const auto result = read(u"cv.pdf"_qs, pdfOf({{u"Jane"_qs}}), cancel);
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().is<Cancelled>());
}

TEST_F(PopplerPdfEngineTest, AHostilePageEndsAtItsTimeLimitAsUnreadable)
{
    // The processor time ends it: the backstop on the clock is far away.
    PopplerPdfEngine::Limits limits;
    // One second of processor time against ten minutes on the clock, so only the processor-time
    // limit can end these reads.
    limits.stepProcessorTime = std::chrono::seconds(1);
    limits.stepTimeout = std::chrono::minutes(10);
    const PopplerPdfEngine bounded(PdfFixture::helper(), limits);
    const QList<std::pair<const char *, QByteArray>> cases {
        {"forms nested eight deep", PdfFixture::nestedForms(8)},
        {"a gigabyte of blank content", PdfFixture::blankContents(1024)},
    };
    for (const auto &[name, bytes] : cases) {
        SCOPED_TRACE(name);
        // Each input stays under 16 KiB, so the cost lies in processing the document, not in its
        // size.
        ASSERT_LT(bytes.size(), 16 * 1024);
        EXPECT_EQ(importError(readWith(bounded, u"hostile.pdf"_qs, bytes)), Kind::unreadable);
        // Every helper is gone after each case.
        EXPECT_EQ(PdfFixture::runningHelpers(), 0);
    }
    // The same limits read an ordinary document.
    EXPECT_TRUE(readWith(bounded, u"cv.pdf"_qs, pdfOf({{u"Jane"_qs}})).has_value());
}

TEST_F(PopplerPdfEngineTest, AReadablePageIsReadOnAComputerFarBusierThanItsCores)
{
    PopplerPdfEngine::Limits limits;
    limits.stepProcessorTime = std::chrono::seconds(1);
    limits.stepTimeout = std::chrono::minutes(10);
    const PopplerPdfEngine bounded(PdfFixture::helper(), limits);
    // Same limits as above. This page needs real work but less than a second of processor time.
    const QByteArray slow = PdfFixture::textAfterBlanks(32, "Jane Doe");
    ASSERT_LT(slow.size(), 16 * 1024);
    // Sixteen loops share the one processor with the helper, so time on the clock stretches while
    // the helper's own processor time does not.
    ProcessorContention contention(16);
    ASSERT_TRUE(contention.held());
    const auto result = readWith(bounded, u"cv.pdf"_qs, slow);
    ASSERT_TRUE(result.has_value()) << result.error().description().toStdString();
    EXPECT_EQ(result->text, u"Jane Doe"_qs);
}

TEST_F(PopplerPdfEngineTest, AHelperThatStallsWithoutUsingTheProcessorEndsAtTheBackstop)
{
    // A stand-in helper that reads nothing and sleeps: no processor time passes, only time
    // on the clock.
    const QString stalling = dir.filePath(u"stalling-helper"_qs);
    // `exec` makes the sleep the helper process itself.
    DocxFixture::write(stalling, "#!/bin/sh\nexec sleep 600\n");
    // Owner read, write and execute only.
    ASSERT_TRUE(QFile::setPermissions(stalling, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    PopplerPdfEngine::Limits limits;
    // The processor limit is ten minutes and the clock limit one second, so only the clock
    // backstop can end the read.
    limits.stepProcessorTime = std::chrono::minutes(10);
    limits.stepTimeout = std::chrono::seconds(1);
    const PopplerPdfEngine bounded(stalling, limits);
    EXPECT_EQ(importError(readWith(bounded, u"cv.pdf"_qs, pdfOf({{u"Jane"_qs}}))), Kind::unreadable);
}

TEST_F(PopplerPdfEngineTest, AHelperOutOfMemoryIsUnreadable)
{
    PopplerPdfEngine::Limits limits;
    limits.stepProcessorTime = std::chrono::seconds(30);
    limits.stepTimeout = std::chrono::seconds(30);
    // Too little address space for the helper to load at all: the limit reaches the child,
    // and a helper that dies of it reads as an unreadable document.
    limits.memoryBytes = 16 * 1024 * 1024;
    const PopplerPdfEngine starved(PdfFixture::helper(), limits);
    EXPECT_EQ(importError(readWith(starved, u"cv.pdf"_qs, pdfOf({{u"Jane"_qs}}))), Kind::unreadable);
    EXPECT_EQ(PdfFixture::runningHelpers(), 0);

    // Enough for an ordinary document, not for a page that builds an array of 64 Mi numbers
    // (a gigabyte and more) long before its time is up.
    limits.memoryBytes = 256 * 1024 * 1024;
    const PopplerPdfEngine bounded(PdfFixture::helper(), limits);
    EXPECT_TRUE(readWith(bounded, u"cv.pdf"_qs, pdfOf({{u"Jane"_qs}})).has_value());
    const QByteArray hostile = PdfFixture::hugeArray(128);
    ASSERT_LT(hostile.size(), 16 * 1024);
    EXPECT_EQ(importError(readWith(bounded, u"hostile.pdf"_qs, hostile)), Kind::unreadable);
    EXPECT_EQ(PdfFixture::runningHelpers(), 0);
}

TEST_F(PopplerPdfEngineTest, CancellingDuringAPageStopsTheHelperAtOnce)
{
    PopplerPdfEngine::Limits limits;
    limits.stepProcessorTime = std::chrono::minutes(10);
    limits.stepTimeout = std::chrono::minutes(10);
    const PopplerPdfEngine bounded(PdfFixture::helper(), limits);
    CancelToken cancel;
    // The token is captured by copy, and that cancel must reach the read, so copies of a token
    // share one state.
    std::thread canceller([cancel] {
        // Cancels after 300 ms, while the nested forms are still being processed; with ten-minute
        // limits, only cancellation can end this read.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        cancel.cancel();
    });
    const auto result = readWith(bounded, u"hostile.pdf"_qs, PdfFixture::nestedForms(8), cancel);
    canceller.join();
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().is<Cancelled>());
    // Cancelling also ends the helper process.
    EXPECT_EQ(PdfFixture::runningHelpers(), 0);
}

TEST_F(PopplerPdfEngineTest, AMissingHelperIsReportedAsSuch)
{
    // The helper path does not exist.
    const PopplerPdfEngine missing(dir.filePath(u"no-such-helper"_qs));
    const auto result = readWith(missing, u"cv.pdf"_qs, pdfOf({{u"Jane"_qs}}));
    ASSERT_FALSE(result.has_value());
    // A missing helper is a file-system error, not an import error about the document.
    EXPECT_TRUE(result.error().is<FileSystemError>());
    EXPECT_FALSE(result.error().description().isEmpty());
}

} // namespace poppler_pdf_engine_test
