#pragma once

#include <QString>
#include <QStringView>

namespace brivane {

// Gathers the text of a Word body ("word/document.xml") from the parser's element and
// character events: text runs, tabs and breaks, paragraph, row and cell ends, leaving out
// tracked deletions. Only elements of the WordprocessingML main namespace (transitional or
// strict) count; one reader per document.
class WordTextReader
{
public:
    static inline const QString wordNamespace
        = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
    static inline const QString strictNamespace = QStringLiteral("http://purl.oclc.org/ooxml/wordprocessingml/main");

    void startElement(QStringView namespaceUri, QStringView name);
    void endElement(QStringView namespaceUri, QStringView name);
    void characters(QStringView data);

    [[nodiscard]] const QString &text() const { return m_text; }

private:
    QString m_text;
    bool m_inText = false;
    int m_deletedDepth = 0;
};

} // namespace brivane
