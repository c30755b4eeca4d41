// brivane-pdf-text: reads one PDF from standard input and writes the text of its pages to
// standard output as PdfTextFrame messages. The program that starts it bounds its time and
// memory and kills it when it has what it needs, so a hostile document costs one process.

#include "platform/documents/PdfTextFrame.h"

#include <poppler-qt6.h>

#include <QByteArray>
#include <QRectF>

#include <cerrno>
#include <memory>

#include <unistd.h>

namespace {

// The largest document the program sends (its file limit), plus one byte to tell it apart.
constexpr qsizetype maxInputBytes = 10'485'760 + 1;

bool writeAll(const QByteArray &bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t result = ::write(STDOUT_FILENO, bytes.constData() + written, bytes.size() - written);
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0)
            return false;
        written += result;
    }
    return true;
}

bool send(brivane::PdfTextFrame::Tag tag, quint32 pageCount = 0, QByteArray text = {})
{
    return writeAll(brivane::PdfTextFrame {tag, pageCount, std::move(text)}.encoded());
}

QByteArray readInput()
{
    QByteArray bytes;
    char chunk[65536];
    while (bytes.size() < maxInputBytes) {
        const ssize_t result = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0)
            break;
        bytes.append(chunk, result);
    }
    return bytes;
}

} // namespace

int main()
{
    using Tag = brivane::PdfTextFrame::Tag;
    // Damaged files are an expected input here, not something to print about.
    Poppler::setDebugErrorFunction([](const QString &, const QVariant &) {}, QVariant());

    const QByteArray bytes = readInput();
    if (bytes.size() >= maxInputBytes)
        return send(Tag::unreadable) ? 0 : 1;
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(bytes);
    if (!document)
        return send(Tag::unreadable) ? 0 : 1;
    if (document->isLocked())
        return send(Tag::locked) ? 0 : 1;
    const int pages = document->numPages();
    if (!send(Tag::opened, static_cast<quint32>(std::max(pages, 0))))
        return 1;
    for (int index = 0; index < pages; ++index) {
        const std::unique_ptr<Poppler::Page> page = document->page(index);
        const QString text = page ? page->text(QRectF()) : QString();
        if (!(text.isNull() ? send(Tag::noText) : send(Tag::text, 0, text.toUtf8())))
            return 1;
    }
    return 0;
}
