/*
 * Gives each ResumeImportError kind the sentence shown to the user, with advice on which file to
 * choose instead.
 */
#include "core/library/ResumeImportError.h"

namespace brivane {

QString ResumeImportError::description() const
{
    switch (kind) {
    case Kind::unsupported:
        return QStringLiteral("Choose a PDF, DOCX, TXT or Markdown file. Older .doc files must be exported to PDF or "
                              "DOCX first.");
    case Kind::tooLarge:
        // The figures in these sentences are typed by hand to match ResumeDocument::maxBytes (10
        // MiB), maxPages and maxTextScalars, so changing a limit means changing its sentence too.
        return QStringLiteral("Choose a resume smaller than 10 MB.");
    case Kind::unreadable:
        return QStringLiteral("This file could not be read. Try exporting a new PDF or DOCX.");
    case Kind::locked:
        return QStringLiteral("This PDF is password-protected. Export an unlocked copy first.");
    case Kind::noText:
        return QStringLiteral("No readable text was found. Scanned PDFs are not supported yet; export a text-based "
                              "PDF or paste your resume into Knowledge.");
    case Kind::tooManyPages:
        return QStringLiteral("Choose a resume with at most 50 pages.");
    case Kind::tooLong:
        return QStringLiteral("The extracted text exceeds 50,000 characters. Please shorten the document before "
                              "importing.");
    case Kind::malformedWord:
        return QStringLiteral("This Word file could not be parsed. Export it as a text-based PDF and try again.");
    }
    // Reached only for a kind value outside the listed enumerators, and then yields an empty
    // string.
    return {};
}

} // namespace brivane
