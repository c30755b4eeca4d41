#pragma once

#include <QString>

namespace brivane::test {

// The PDF text helper built with the tests (the program's own lookup searches beside the
// program, which a test program is not).
QString pdfTextHelper();

} // namespace brivane::test
