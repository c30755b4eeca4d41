#pragma once

#include "core/async/CancelToken.h"
#include "core/library/ImportedResume.h"
#include "core/library/PdfEngine.h"
#include "core/library/ResumeImportError.h"
#include "core/library/ResumeReadError.h"

#include <QByteArray>
#include <QString>

#include <expected>

namespace brivane {

// Turns a resume file (PDF, Word .docx, plain text or Markdown) into reviewable text, on
// this computer only. Files come from outside and are treated as hostile: every size and
// count is checked before the work it would cost, and nothing is written anywhere.
class ResumeDocument
{
public:
    // Largest file, and largest read.
    static constexpr qint64 maxBytes = 10'485'760;
    static constexpr int maxPages = 50;
    // Largest Word body ("word/document.xml") read out of the container.
    static constexpr qint64 maxWordBodyBytes = 4'194'304;
    static constexpr qint64 chunkBytes = 65'536;
    // Unicode scalars of the extracted text, after trimming.
    static constexpr qsizetype maxTextScalars = 50'000;
    // Characters (grapheme clusters) of the title.
    static constexpr qsizetype maxTitleCharacters = 160;

    static inline const QString wordWarning = QStringLiteral(
        "Check the reading order, tables and dates. Images, headers, footers and comments are not imported.");

    // Blocking: run it away from the GUI thread. Observes `cancel` before and during each
    // PDF page and after each chunk of a Word body.
    [[nodiscard]] static std::expected<ImportedResume, ResumeReadError> read(
        const QString &path, const PdfEngine &pdf, const CancelToken &cancel);

    // The text of a Word body: strict UTF-8, no document type or entity declarations, text
    // gathered by WordTextReader; `malformedWord` when any of that fails or nothing is gathered.
    [[nodiscard]] static std::expected<QString, ResumeImportError> wordText(const QByteArray &body);

    ResumeDocument() = delete;
};

} // namespace brivane
