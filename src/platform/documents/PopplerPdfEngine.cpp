#include "platform/documents/PopplerPdfEngine.h"

#include <poppler-qt6.h>

#include <QRectF>

#include <mutex>

namespace brivane {

namespace {

class PopplerPdfDocument final : public PdfDocument
{
public:
    explicit PopplerPdfDocument(std::unique_ptr<Poppler::Document> document)
        : m_document(std::move(document))
    { }

    int pageCount() const override { return m_document->numPages(); }

    std::optional<QString> pageText(int index) const override
    {
        const std::unique_ptr<Poppler::Page> page = m_document->page(index);
        if (!page)
            return std::nullopt;
        QString text = page->text(QRectF());
        if (text.isNull())
            return std::nullopt;
        return text;
    }

private:
    std::unique_ptr<Poppler::Document> m_document;
};

} // namespace

PopplerPdfEngine::PopplerPdfEngine()
{
    // Damaged files are an expected input here, not something to print about.
    static std::once_flag quiet;
    std::call_once(quiet, [] { Poppler::setDebugErrorFunction([](const QString &, const QVariant &) {}, QVariant()); });
}

std::expected<std::unique_ptr<PdfDocument>, ResumeImportError> PopplerPdfEngine::open(const QByteArray &bytes) const
{
    std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(bytes);
    if (!document)
        return std::unexpected(ResumeImportError {ResumeImportError::Kind::unreadable});
    if (document->isLocked())
        return std::unexpected(ResumeImportError {ResumeImportError::Kind::locked});
    return std::make_unique<PopplerPdfDocument>(std::move(document));
}

} // namespace brivane
