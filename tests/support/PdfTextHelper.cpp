/*
 * Returns the helper path fixed at compile time by BRIVANE_PDF_TEXT_HELPER.
 */
#include "support/PdfTextHelper.h"

namespace brivane::test {

QString pdfTextHelper()
{
    return QStringLiteral(BRIVANE_PDF_TEXT_HELPER);
}

} // namespace brivane::test
