#pragma once

#include "core/library/PdfEngine.h"

#include <QString>

#include <chrono>

namespace brivane {

// PDF reading on Poppler, in Poppler's own reading order, done by the helper program
// brivane-pdf-text: a hostile document (forms nested in forms, a content stream that
// inflates to gigabytes) can make one page cost minutes and gigabytes, so the work runs in
// a child process bounded in processor time and memory and killed past its bounds or on
// cancel. A document that needs a password stays locked.
class PopplerPdfEngine final : public PdfEngine
{
public:
    struct Limits {
        // Processor time the helper may use opening the document, and then on each page.
        // Processor time rather than time on the clock, so that a busy computer, which
        // gives the helper only a share of a core, does not turn a readable page unreadable.
        std::chrono::milliseconds stepProcessorTime {5000};
        // Time on the clock for the same steps: a backstop far above the processor limit
        // for a helper that stops making progress without using the processor.
        std::chrono::milliseconds stepTimeout {60000};
        // Address space of the helper.
        qint64 memoryBytes = qint64(1) << 30;
        // Processor time of the helper over the whole document.
        int cpuSeconds = 60;
        // Everything the helper may send back (page texts and framing).
        qint64 maxOutputBytes = 32 * 1024 * 1024;
        // How often a wait looks at the cancel token.
        std::chrono::milliseconds pollInterval {25};
    };

    // The helper installed beside the program (libexec), or in the program's own folder
    // (the build tree); empty when neither exists.
    [[nodiscard]] static QString installedHelper();

    explicit PopplerPdfEngine(QString helper = installedHelper());
    PopplerPdfEngine(QString helper, Limits limits);

    [[nodiscard]] std::expected<std::unique_ptr<PdfDocument>, ResumeReadError> open(
        const QByteArray &bytes, const CancelToken &cancel) const override;

private:
    QString m_helper;
    Limits m_limits;
};

} // namespace brivane
