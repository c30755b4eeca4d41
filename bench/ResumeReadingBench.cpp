// Reading a resume file into text: a five-page PDF through Poppler in the helper process
// and a Word document of the same text through libzip and the XML reader. Goal: at most 100 ms each (release).
// Run: build/release/bench/ResumeReadingBench
#include "core/library/ResumeDocument.h"
#include "platform/documents/PopplerPdfEngine.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <zip.h>

namespace {

using namespace brivane;

// Both documents carry the same 5 × 48 = 240 lines, so the PDF and the Word reads extract the same
// text.
constexpr int pages = 5;
constexpr int linesPerPage = 48;

// Each line starts with its one-based page and row, so no two lines are equal. For example, page 0
// and index 4 give "1.5 Led the migration…".
QString line(int page, int index)
{
    return QStringLiteral("%1.%2 Led the migration of the billing service to event sourcing, cutting p99 latency "
                          "by 38% in 2023")
        .arg(page + 1)
        .arg(index + 1);
}

// Builds the PDF in memory. At a resolution of 72 the painter coordinates are points, and each
// page's baselines run from 40 to 40 + 47 × 15 = 745.
QByteArray resumePdf()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(72);
    QPainter painter(&writer);
    QFont font = painter.font();
    font.setPointSize(9);
    painter.setFont(font);
    for (int page = 0; page < pages; ++page) {
        // A new page is started only between pages, so the output has exactly `pages` pages and no
        // blank one at the end.
        if (page > 0)
            writer.newPage();
        for (int index = 0; index < linesPerPage; ++index)
            painter.drawText(40, 40 + index * 15, line(page, index));
    }
    // Ending the painter finishes the PDF into the buffer; before this call `bytes` does not yet
    // hold a complete document.
    painter.end();
    return bytes;
}

QByteArray resumeDocx(const QString &scratch)
{
    // A bare WordprocessingML body. Each paragraph has a bold "Role" run, then a tab, then the
    // line, so the reader must join several runs and a tab into one paragraph.
    QByteArray body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document "
                      "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
    for (int page = 0; page < pages; ++page) {
        for (int index = 0; index < linesPerPage; ++index)
            body += "<w:p><w:pPr><w:spacing w:after=\"60\"/></w:pPr><w:r><w:rPr><w:b/></w:rPr><w:t>Role</w:t></w:r>"
                    "<w:r><w:tab/><w:t xml:space=\"preserve\">"
                + line(page, index).toUtf8() + "</w:t></w:r></w:p>";
    }
    body += "</w:body></w:document>";

    // libzip opens the archive by path, so the name is converted to the local file name encoding
    // first.
    const QByteArray path = QFile::encodeName(scratch);
    int error = 0;
    zip_t *archive = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // The last argument 0 tells libzip not to free the buffer. `body` must therefore stay alive
    // until `zip_close`, which is where the data is actually read and written.
    zip_source_t *source = zip_source_buffer(archive, body.constData(), static_cast<zip_uint64_t>(body.size()), 0);
    zip_file_add(archive, "word/document.xml", source, ZIP_FL_ENC_UTF_8);
    // The archive exists on disk only after this close, so the file is read back after it.
    zip_close(archive);
    QFile file(scratch);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Truncate replaces any earlier file at `path`.
void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
}

// The engine and the cancel token are built once, outside the loop. Timing therefore covers
// `ResumeDocument::read` alone, and a failed read stops the benchmark with the reader's own
// description.
void readResume(benchmark::State &state, const QString &path)
{
    const PopplerPdfEngine engine(QStringLiteral(BRIVANE_PDF_TEXT_HELPER));
    const CancelToken cancel;
    for (auto _ : state) {
        auto result = ResumeDocument::read(path, engine, cancel);
        if (!result) {
            state.SkipWithError(result.error().description().toStdString().c_str());
            return;
        }
        // Keeps the extracted text alive, so the read cannot be optimised away.
        benchmark::DoNotOptimize(result->text);
    }
}

void BM_ReadFivePagePdf(benchmark::State &state)
{
    // The folder and its file are removed when this function returns, after every iteration has
    // run.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Resume.pdf"));
    write(path, resumePdf());
    readResume(state, path);
}
BENCHMARK(BM_ReadFivePagePdf)->Unit(benchmark::kMillisecond);

void BM_ReadDocx(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Resume.docx"));
    // The archive is assembled under a scratch name and its bytes are then written as
    // `Resume.docx`.
    write(path, resumeDocx(dir.filePath(QStringLiteral("scratch.zip"))));
    readResume(state, path);
}
BENCHMARK(BM_ReadDocx)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform is used unless the caller chose one. QGuiApplication is needed for
    // QPdfWriter and QPainter fonts, even without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
