/*
 * Drives the resume import dialog through a fake file chooser and a PDF engine, fake or real. The
 * fixture writes file bytes into a temporary folder and builds the view with a callback that
 * collects saved items. It also finds buttons and visible labels by their text. The tests cover a
 * cancelled chooser, reading and saving a Word file, and a failed second file. They also close or
 * destroy the dialog during a background reading, where the extraction future must end as
 * Cancelled, nothing is saved and teardown does not block.
 */
#include "app/library/ResumeImportView.h"

#include "platform/documents/FakePdfEngine.h"
#include "platform/documents/PopplerPdfEngine.h"
#include "platform/files/FakeFileChooser.h"
#include "support/DocxFixture.h"
#include "support/PdfFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <semaphore>

using namespace brivane;
using namespace brivane::test;

namespace resume_import_view_test {

class ResumeImportViewTest : public ::testing::Test
{
protected:
    // Writes the bytes through the Word fixture helper under name in the temporary folder and
    // returns the path the chooser answers with.
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        DocxFixture::write(path, bytes);
        return path;
    }

    std::unique_ptr<ResumeImportView> makeView()
    {
        auto view = std::make_unique<ResumeImportView>(
            &chooser, pdf, [this](const KnowledgeItem &item) { saved.append(item); });
        view->show();
        return view;
    }

    // Returns the first push button whose text matches exactly, or null.
    static QPushButton *button(const ResumeImportView &view, const QString &text)
    {
        for (QPushButton *candidate : view.findChildren<QPushButton *>()) {
            if (candidate->text() == text)
                return candidate;
        }
        return nullptr;
    }

    // The choose button changes its label once a file is loaded, so both labels are tried.
    static QPushButton *chooseButton(const ResumeImportView &view)
    {
        QPushButton *choose = button(view, u"Choose file…"_qs);
        return choose ? choose : button(view, u"Choose another file…"_qs);
    }

    // Only visible labels count, so hidden messages never match.
    static bool shows(const ResumeImportView &view, const QString &text)
    {
        for (QLabel *label : view.findChildren<QLabel *>()) {
            if (label->isVisible() && label->text() == text)
                return true;
        }
        return false;
    }

    static void waitForReading(const ResumeImportView &view)
    {
        // Spins the event loop for up to ten seconds until the reading ends; a timeout fails the
        // test.
        ASSERT_TRUE(QTest::qWaitFor([&view] { return !view.state().loading; }, 10'000));
    }

    QTemporaryDir dir;
    FakeFileChooser chooser;
    // Tests set its pages and an onPage hook to control how a PDF reading proceeds.
    std::shared_ptr<FakePdfEngine> pdf = std::make_shared<FakePdfEngine>();
    QList<KnowledgeItem> saved;
};

TEST_F(ResumeImportViewTest, OpensEmptyAndIgnoresACancelledChooser)
{
    auto view = makeView();
    EXPECT_EQ(view->size(), QSize(660, 650));
    ASSERT_NE(button(*view, u"Choose file…"_qs), nullptr);
    EXPECT_FALSE(button(*view, u"Save resume"_qs)->isEnabled());
    EXPECT_FALSE(view->findChild<QPlainTextEdit *>()->isVisible());

    // The chooser has no answer to give, which the test treats as cancelled: nothing loads and the
    // dialog stays open.
    chooseButton(*view)->click();
    ASSERT_EQ(chooser.requests.size(), 1);
    EXPECT_EQ(
        chooser.requests[0].extensions, (QStringList {u"pdf"_qs, u"docx"_qs, u"txt"_qs, u"md"_qs, u"markdown"_qs}));
    EXPECT_FALSE(view->state().loading);
    EXPECT_FALSE(view->findChild<QPlainTextEdit *>()->isVisible());
    EXPECT_TRUE(view->isVisible());
}

TEST_F(ResumeImportViewTest, ReadsReviewsAndSavesOneItem)
{
    // The title field shows Jane Doe, and the text is the two paragraphs joined by a line break.
    chooser.answers = {file(u"Jane Doe.docx"_qs,
        DocxFixture::document(DocxFixture::paragraph("Jane Doe") + DocxFixture::paragraph("Engineer")))};
    auto view = makeView();
    chooseButton(*view)->click();
    waitForReading(*view);

    auto *title = view->findChild<QLineEdit *>();
    auto *editor = view->findChild<QPlainTextEdit *>();
    ASSERT_TRUE(editor->isVisible());
    EXPECT_EQ(title->text(), u"Jane Doe"_qs);
    EXPECT_EQ(editor->toPlainText(), u"Jane Doe\nEngineer"_qs);
    EXPECT_TRUE(shows(*view, ResumeDocument::wordWarning));
    // Jane Doe (8), the line break (1) and Engineer (8) make 17 characters.
    EXPECT_TRUE(shows(*view, u"17 / 50,000 characters"_qs));
    EXPECT_NE(button(*view, u"Choose another file…"_qs), nullptr);
    QPushButton *save = button(*view, u"Save resume"_qs);
    EXPECT_TRUE(save->isEnabled());

    // A name of spaces only cannot be saved; the counter follows the editor.
    title->selectAll();
    QTest::keyClicks(title, u"   "_qs);
    EXPECT_FALSE(save->isEnabled());
    title->selectAll();
    // keyClicks replace the selected text, so the title now reads " Jane Doe, EM ".
    QTest::keyClicks(title, u" Jane Doe, EM "_qs);
    editor->moveCursor(QTextCursor::End);
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClick(editor, Qt::Key_Return);
    // Two added returns make 19 characters, yet the saved body is trimmed back to the original 17.
    EXPECT_TRUE(shows(*view, u"19 / 50,000 characters"_qs));
    ASSERT_TRUE(save->isEnabled());

    save->click();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0].title, u"Jane Doe, EM"_qs);
    EXPECT_EQ(saved[0].body, u"Jane Doe\nEngineer"_qs);
    EXPECT_EQ(saved[0].kind, u"resume"_qs);
    // Saving accepts and hides the dialog.
    EXPECT_EQ(view->result(), QDialog::Accepted);
    EXPECT_FALSE(view->isVisible());
}

TEST_F(ResumeImportViewTest, AFailedSecondFileShowsItsMessageAndHidesTheFirstText)
{
    // The second file's .doc extension is not among the accepted ones, so reading it fails as
    // unsupported.
    chooser.answers = {file(u"cv.txt"_qs, "Jane"), file(u"cv.doc"_qs, "Jane")};
    auto view = makeView();
    chooseButton(*view)->click();
    waitForReading(*view);
    ASSERT_TRUE(view->state().loaded);

    chooseButton(*view)->click();
    waitForReading(*view);
    const QString message = ResumeImportError {ResumeImportError::Kind::unsupported}.description();
    EXPECT_TRUE(shows(*view, message));
    EXPECT_FALSE(view->findChild<QPlainTextEdit *>()->isVisible());
    EXPECT_FALSE(button(*view, u"Save resume"_qs)->isEnabled());
    EXPECT_NE(button(*view, u"Choose file…"_qs), nullptr);
}

TEST_F(ResumeImportViewTest, ClosingWhileReadingStopsTheReadingAndSavesNothing)
{
    // started tells the test that the first page has begun; release holds that page until Escape
    // has been pressed, so the close happens mid-reading.
    std::binary_semaphore started(0);
    std::binary_semaphore release(0);
    pdf->pages = {u"one"_qs, u"two"_qs};
    pdf->onPage = [&](int index) {
        if (index == 0) {
            started.release();
            release.acquire();
        }
    };
    chooser.answers = {file(u"cv.pdf"_qs, "%PDF")};
    auto view = makeView();
    chooseButton(*view)->click();
    // Reading runs in the background, so the click returns while still loading and the choose
    // button is disabled.
    ASSERT_TRUE(view->state().loading);
    EXPECT_FALSE(chooseButton(*view)->isEnabled());
    EXPECT_TRUE(shows(*view, u"Reading on this computer…"_qs));
    started.acquire();

    // Escape closes the dialog before the held page is let go.
    QTest::keyClick(view.get(), Qt::Key_Escape);
    EXPECT_FALSE(view->isVisible());
    release.release();
    // The extraction future is kept so its result can be checked after the page ends; it must be a
    // Cancelled error.
    auto extraction = view->extraction();
    extraction.waitForFinished();
    const auto outcome = extraction.result();
    ASSERT_FALSE(outcome.has_value());
    EXPECT_TRUE(outcome.error().is<Cancelled>());

    // Delivers any queued completion; the cancelled outcome must leave no error message.
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->state().error.isEmpty());
    EXPECT_TRUE(saved.isEmpty());
}

TEST_F(ResumeImportViewTest, DestroyingTheSheetNeverWaitsForTheReading)
{
    std::binary_semaphore started(0);
    std::binary_semaphore release(0);
    std::atomic_bool releasedInTime = false;
    pdf->pages = {u"one"_qs};
    // The page waits up to ten seconds for release; if destroying the view waited on the reading,
    // release would come too late and releasedInTime would stay false.
    pdf->onPage = [&](int) {
        started.release();
        releasedInTime = release.try_acquire_for(std::chrono::seconds(10));
    };
    chooser.answers = {file(u"cv.pdf"_qs, "%PDF")};
    auto view = makeView();
    chooseButton(*view)->click();
    started.acquire();
    auto extraction = view->extraction();

    // Cancel returns and the sheet goes away while the page is still being read.
    button(*view, u"Cancel"_qs)->click();
    view.reset();
    release.release();
    extraction.waitForFinished();
    EXPECT_TRUE(releasedInTime);
    QCoreApplication::processEvents();
    EXPECT_TRUE(saved.isEmpty());
}

TEST_F(ResumeImportViewTest, CancelDuringASlowPageOfARealPdfReturnsAtOnce)
{
    // A page that would keep the reader busy for minutes.
    PopplerPdfEngine::Limits limits;
    // With a ten-minute step timeout, only cancellation can end the reading quickly.
    limits.stepTimeout = std::chrono::minutes(10);
    auto poppler = std::make_shared<PopplerPdfEngine>(PdfFixture::helper(), limits);
    chooser.answers = {file(u"hostile.pdf"_qs, PdfFixture::nestedForms(8))};
    auto view = std::make_unique<ResumeImportView>(
        &chooser, poppler, [this](const KnowledgeItem &item) { saved.append(item); });
    view->show();
    chooseButton(*view)->click();
    // Waits until exactly one helper is running for the PDF reading.
    ASSERT_TRUE(QTest::qWaitFor([] { return PdfFixture::runningHelpers() == 1; }, 10'000));
    auto extraction = view->extraction();

    button(*view, u"Cancel"_qs)->click();
    view.reset();
    extraction.waitForFinished();
    ASSERT_FALSE(extraction.result().has_value());
    EXPECT_TRUE(extraction.result().error().is<Cancelled>());
    // Cancelling must also leave no helper running.
    EXPECT_EQ(PdfFixture::runningHelpers(), 0);
    EXPECT_TRUE(saved.isEmpty());
}

} // namespace resume_import_view_test
