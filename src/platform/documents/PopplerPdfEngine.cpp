/*
 * Extracts a PDF's page texts in a separate helper process run under resource limits. open starts
 * the helper, writes the PDF bytes to its standard input and reads the first frame; an `opened`
 * frame yields a document that owns the running helper. That document reads one frame per page on
 * demand and keeps the texts. Every wait for a frame ends early on cancellation, the helper's
 * exit, a clock deadline, too much processor time or too much output.
 */
#include "platform/documents/PopplerPdfEngine.h"

#include "platform/documents/PdfTextFrame.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <limits>
#include <optional>

#include <sys/resource.h>
#include <time.h>

#ifndef BRIVANE_LIBEXEC_FROM_BIN
// This is where the helper sits relative to the program's own directory, unless the build sets
// another path.
#define BRIVANE_LIBEXEC_FROM_BIN "../libexec/brivane"
#endif

namespace brivane {

namespace {

const QString helperName = QStringLiteral("brivane-pdf-text");

std::unexpected<ResumeReadError> unreadable()
{
    return std::unexpected(ResumeReadError(ResumeImportError {ResumeImportError::Kind::unreadable}));
}

// One running helper and what it has sent so far. Every wait is bounded by the step's
// processor time and its backstop on the clock, and looks at the cancel token between short
// polls; the helper is killed and reaped when the document is done with, whatever state it
// is in.
class HelperRun
{
public:
    explicit HelperRun(const PopplerPdfEngine::Limits &limits)
        : m_limits(limits)
    { }

    // The wait after the kill has no limit, so the child is reaped before the QProcess goes.
    ~HelperRun()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(-1);
        }
    }

    HelperRun(const HelperRun &) = delete;
    HelperRun &operator=(const HelperRun &) = delete;

    [[nodiscard]] std::expected<void, ResumeReadError> start(const QString &helper, const QByteArray &bytes)
    {
        m_process.setProgram(helper);
        // The helper's diagnostics are discarded.
        m_process.setStandardErrorFile(QProcess::nullDevice());
        const rlim_t memory = static_cast<rlim_t>(m_limits.memoryBytes);
        const rlim_t cpu = static_cast<rlim_t>(m_limits.cpuSeconds);
        // Runs in the child between fork and exec: only async-signal-safe calls.
        m_process.setChildProcessModifier([memory, cpu] {
            const rlimit addressSpace {memory, memory};
            // At the soft processor limit the helper gets SIGXCPU, and one second later the hard
            // limit kills it.
            const rlimit processor {cpu, cpu + 1};
            // No core file is written when the helper crashes.
            const rlimit noCore {0, 0};
            ::setrlimit(RLIMIT_AS, &addressSpace);
            ::setrlimit(RLIMIT_CPU, &processor);
            ::setrlimit(RLIMIT_CORE, &noCore);
        });
        m_process.start(QIODevice::ReadWrite);
        if (!m_process.waitForStarted(static_cast<int>(m_limits.stepTimeout.count())))
            return std::unexpected(ResumeReadError(FileSystemError {m_process.errorString()}));
        // Without this clock, the processor check in next is skipped and only the clock deadline
        // bounds a step.
        if (clockid_t clock; clock_getcpuclockid(static_cast<pid_t>(m_process.processId()), &clock) == 0)
            m_processorClock = clock;
        // Written while the first frame is awaited; the helper reads all of it first.
        m_process.write(bytes);
        // Closing the channel gives the helper end of input after the PDF bytes.
        m_process.closeWriteChannel();
        return {};
    }

    [[nodiscard]] std::expected<PdfTextFrame, ResumeReadError> next(const CancelToken &cancel)
    {
        // Both limits are measured from the start of this call, so each frame gets a budget of its
        // own.
        const QDeadlineTimer deadline(m_limits.stepTimeout);
        const std::optional<std::chrono::nanoseconds> usedBefore = processorTimeUsed();
        for (;;) {
            PdfTextFrame frame;
            // Buffered data is parsed before any wait, so frames the helper sent together come
            // back without polling.
            switch (PdfTextFrame::take(m_buffer, frame)) {
            case PdfTextFrame::Read::frame:
                return frame;
            case PdfTextFrame::Read::invalid:
                return unreadable();
            case PdfTextFrame::Read::incomplete:
                break;
            }
            if (cancel.isCancelled())
                return std::unexpected(ResumeReadError(Cancelled {}));
            // Ended (crashed, out of memory or processor time) without the whole frame.
            if (m_process.state() == QProcess::NotRunning && m_process.bytesAvailable() == 0)
                return unreadable();
            if (deadline.hasExpired())
                return unreadable();
            if (const auto used = processorTimeUsed();
                used && usedBefore && *used - *usedBefore > m_limits.stepProcessorTime)
                return unreadable();
            // Example: with a 50 ms poll interval and 20 ms left, the wait is 20 ms. With nothing
            // left it waits 1 ms rather than 0, and the next turn reports the expired deadline.
            const qint64 wait = std::min<qint64>(m_limits.pollInterval.count(), deadline.remainingTime());
            m_process.waitForReadyRead(static_cast<int>(std::max<qint64>(wait, 1)));
            // Counted across the whole run, not per frame, before the bytes are taken.
            m_received += m_process.bytesAvailable();
            if (m_received > m_limits.maxOutputBytes)
                return unreadable();
            m_buffer += m_process.readAllStandardOutput();
        }
    }

private:
    // All the helper's threads together, user and system; nothing once it has been reaped.
    [[nodiscard]] std::optional<std::chrono::nanoseconds> processorTimeUsed() const
    {
        timespec used {};
        // No reading is returned when the clock was never found, the helper is not running, or
        // clock_gettime fails.
        if (!m_processorClock || m_process.state() == QProcess::NotRunning
            || clock_gettime(*m_processorClock, &used) != 0)
            return std::nullopt;
        return std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec);
    }

    PopplerPdfEngine::Limits m_limits;
    std::optional<clockid_t> m_processorClock;
    QProcess m_process;
    // Received bytes that have not yet formed a whole frame.
    QByteArray m_buffer;
    qint64 m_received = 0;
};

class HelperPdfDocument final : public PdfDocument
{
public:
    HelperPdfDocument(std::unique_ptr<HelperRun> run, int pageCount)
        : m_run(std::move(run))
        , m_pageCount(pageCount)
    { }

    int pageCount() const override { return m_pageCount; }

    std::expected<std::optional<QString>, ResumeReadError> pageText(int index, const CancelToken &cancel) override
    {
        // A page outside the count reads as a page without text, not as an error.
        if (index < 0 || index >= m_pageCount)
            return std::nullopt;
        // The helper sends the pages in order; a page asked for again is taken from here.
        while (m_pages.size() <= index) {
            // Example: asking for page 3 first reads the frames for pages 0 to 3. A failure keeps
            // the pages already read, and a later call resumes from the next frame.
            auto frame = m_run->next(cancel);
            if (!frame)
                return std::unexpected(frame.error());
            // After `opened`, only text or noText frames may follow; any other frame makes the
            // document unreadable.
            if (frame->tag == PdfTextFrame::Tag::text)
                m_pages.append(QString::fromUtf8(frame->text));
            else if (frame->tag == PdfTextFrame::Tag::noText)
                m_pages.append(std::nullopt);
            else
                return unreadable();
        }
        return m_pages[index];
    }

private:
    std::unique_ptr<HelperRun> m_run;
    int m_pageCount;
    QList<std::optional<QString>> m_pages;
};

} // namespace

QString PopplerPdfEngine::installedHelper()
{
    const QDir programs(QCoreApplication::applicationDirPath());
    // The libexec location is tried before the program's own directory. If neither holds the
    // helper, the empty result makes open fail as not installed.
    for (const QString &path :
        {programs.filePath(QStringLiteral(BRIVANE_LIBEXEC_FROM_BIN "/") + helperName), programs.filePath(helperName)}) {
        const QFileInfo helper(path);
        if (helper.isFile() && helper.isExecutable())
            return helper.absoluteFilePath();
    }
    return {};
}

PopplerPdfEngine::PopplerPdfEngine(QString helper)
    : PopplerPdfEngine(std::move(helper), Limits {})
{ }

PopplerPdfEngine::PopplerPdfEngine(QString helper, Limits limits)
    : m_helper(std::move(helper))
    , m_limits(limits)
{ }

std::expected<std::unique_ptr<PdfDocument>, ResumeReadError> PopplerPdfEngine::open(
    const QByteArray &bytes, const CancelToken &cancel) const
{
    if (cancel.isCancelled())
        return std::unexpected(ResumeReadError(Cancelled {}));
    if (m_helper.isEmpty())
        return std::unexpected(
            ResumeReadError(FileSystemError {QStringLiteral("The PDF reader %1 is not installed.").arg(helperName)}));
    // From here on, any error return destroys the run, which kills the helper. On success the
    // document takes the run over, so the helper lives as long as the document.
    auto run = std::make_unique<HelperRun>(m_limits);
    if (auto started = run->start(m_helper, bytes); !started)
        return std::unexpected(started.error());
    auto first = run->next(cancel);
    if (!first)
        return std::unexpected(first.error());
    switch (first->tag) {
    case PdfTextFrame::Tag::opened:
        // A count beyond int's range cannot be held by pageCount.
        if (first->pageCount > static_cast<quint32>(std::numeric_limits<int>::max()))
            return unreadable();
        return std::make_unique<HelperPdfDocument>(std::move(run), static_cast<int>(first->pageCount));
    case PdfTextFrame::Tag::locked:
        return std::unexpected(ResumeReadError(ResumeImportError {ResumeImportError::Kind::locked}));
    // Only a locked PDF has its own error kind; an `unreadable` frame, or a text frame arriving
    // first, counts as unreadable.
    default:
        return unreadable();
    }
}

} // namespace brivane
