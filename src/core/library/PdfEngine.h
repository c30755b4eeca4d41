#pragma once

#include "core/async/CancelToken.h"
#include "core/library/ResumeReadError.h"

#include <QByteArray>
#include <QString>

#include <expected>
#include <memory>
#include <optional>

namespace brivane {

// One opened PDF. Used by one thread at a time.
class PdfDocument
{
public:
    virtual ~PdfDocument() = default;

    [[nodiscard]] virtual int pageCount() const = 0;
    // The text of the page at `index` (from 0), pages taken in order; none when the page or
    // its text is missing. `unreadable` when the page costs more than the engine allows;
    // Cancelled when `cancel` fires while the page is read.
    [[nodiscard]] virtual std::expected<std::optional<QString>, ResumeReadError> pageText(
        int index, const CancelToken &cancel)
        = 0;
};

// Opens PDF bytes. Thread-safe: every call gives a document of its own.
class PdfEngine
{
public:
    virtual ~PdfEngine() = default;

    // `unreadable` when the bytes are no PDF (or opening them costs more than the engine
    // allows), `locked` when the document needs a password (none is tried); Cancelled when
    // `cancel` fires meanwhile.
    [[nodiscard]] virtual std::expected<std::unique_ptr<PdfDocument>, ResumeReadError> open(
        const QByteArray &bytes, const CancelToken &cancel) const = 0;
};

} // namespace brivane
