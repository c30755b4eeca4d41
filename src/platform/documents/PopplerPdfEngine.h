#pragma once

#include "core/library/PdfEngine.h"

namespace brivane {

// PDF reading on Poppler: text per page in Poppler's own reading order. A document that
// needs a password stays locked.
class PopplerPdfEngine final : public PdfEngine
{
public:
    PopplerPdfEngine();

    [[nodiscard]] std::expected<std::unique_ptr<PdfDocument>, ResumeImportError> open(
        const QByteArray &bytes) const override;
};

} // namespace brivane
