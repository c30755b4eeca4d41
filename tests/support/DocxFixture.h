#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

namespace brivane::test {

// Word documents made by the tests: a real zip container (deflated members) written
// with libzip.
namespace DocxFixture {

// A container holding the given members, in order.
[[nodiscard]] QByteArray container(const QList<std::pair<QString, QByteArray>> &members);
// A body XML in the transitional namespace (prefix "w") around `bodyXml`.
[[nodiscard]] QByteArray body(const QByteArray &bodyXml);
// A .docx holding just "word/document.xml" with `bodyXml` inside the body.
[[nodiscard]] QByteArray document(const QByteArray &bodyXml);
// A paragraph of one text run.
[[nodiscard]] QByteArray paragraph(const QByteArray &text);
// Writes bytes to a file; fails the test when it cannot.
void write(const QString &path, const QByteArray &bytes);

} // namespace DocxFixture

} // namespace brivane::test
