#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace brivane::test {

// PDF documents made by the tests, and the PDF text helper that reads them.
namespace PdfFixture {

// The helper built with the tests (the program's own lookup searches beside the program,
// which a test program is not).
[[nodiscard]] QString helper();

// A PDF of the given objects, numbered from 1, whose catalog is object 1; `trailer` adds
// entries to the trailer dictionary.
[[nodiscard]] QByteArray ofObjects(const QList<QByteArray> &objects, const QByteArray &trailer = {});
// A stream object: `dictionary` entries plus its length, and the data.
[[nodiscard]] QByteArray stream(const QByteArray &dictionary, const QByteArray &data);
// One page drawing form 0; form n draws form n + 1 ten times, and the last form shows one
// letter: 10^depth letters to extract from a file of about 1.5 KB.
[[nodiscard]] QByteArray nestedForms(int depth);
// One page whose contents name one compressed stream of a megabyte of blanks `copies`
// times: that many megabytes of content to scan from a file of a few KB.
[[nodiscard]] QByteArray blankContents(int copies);
// One page that scans `megabytes` of compressed blanks before it shows `text`: a readable
// page that costs the reader about 7 ms of processor time per megabyte.
[[nodiscard]] QByteArray textAfterBlanks(int megabytes, const QByteArray &text);
// One page whose contents open an array, name one compressed stream of 512 Ki zeros
// `copies` times and close it: an array of that many Mi numbers from a file of a few KB.
[[nodiscard]] QByteArray hugeArray(int copies);

// Helper processes this program started that are still there.
[[nodiscard]] int runningHelpers();

} // namespace PdfFixture

} // namespace brivane::test
