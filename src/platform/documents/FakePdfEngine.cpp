/*
 * Serves scripted page texts from memory, ignoring the PDF bytes and the cancel token.
 */
#include "platform/documents/FakePdfEngine.h"

namespace brivane {

namespace {

class FakePdfDocument final : public PdfDocument
{
public:
    FakePdfDocument(QList<std::optional<QString>> pages, std::function<void(int)> onPage)
        : m_pages(std::move(pages))
        , m_onPage(std::move(onPage))
    { }

    int pageCount() const override { return static_cast<int>(m_pages.size()); }

    std::expected<std::optional<QString>, ResumeReadError> pageText(int index, const CancelToken &) override
    {
        // This runs even for an index outside the pages.
        if (m_onPage)
            m_onPage(index);
        // Out of range, value gives an empty optional, so the page reads as one without text.
        return m_pages.value(index);
    }

private:
    QList<std::optional<QString>> m_pages;
    std::function<void(int)> m_onPage;
};

} // namespace

std::expected<std::unique_ptr<PdfDocument>, ResumeReadError> FakePdfEngine::open(
    const QByteArray &, const CancelToken &) const
{
    if (openError)
        return std::unexpected(*openError);
    return std::make_unique<FakePdfDocument>(pages, onPage);
}

} // namespace brivane
