#pragma once

#include "core/library/PdfEngine.h"

#include <QStringList>

#include <functional>

namespace brivane {

// A scripted PDF engine for tests: every document has the given page texts (a null
// string is a page without text), or opening fails with the given error. `onPage` runs
// before each page's text is given, on the reading thread.
class FakePdfEngine final : public PdfEngine
{
public:
    QList<std::optional<QString>> pages;
    std::optional<ResumeImportError> openError;
    std::function<void(int index)> onPage;

    [[nodiscard]] std::expected<std::unique_ptr<PdfDocument>, ResumeReadError> open(
        const QByteArray &bytes, const CancelToken &cancel) const override;
};

} // namespace brivane
