#pragma once

#include "core/library/ResumeImportError.h"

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
    // The text of the page at `index` (from 0); none when the page or its text is missing.
    [[nodiscard]] virtual std::optional<QString> pageText(int index) const = 0;
};

// Opens PDF bytes. Thread-safe: every call gives a document of its own.
class PdfEngine
{
public:
    virtual ~PdfEngine() = default;

    // `unreadable` when the bytes are no PDF, `locked` when the document needs a password
    // (none is tried).
    [[nodiscard]] virtual std::expected<std::unique_ptr<PdfDocument>, ResumeImportError> open(
        const QByteArray &bytes) const = 0;
};

} // namespace brivane
