/*
 * Tracks two pieces of state across parser events: whether a text run is open, and how many
 * deletions enclose the current element. Text is appended only while a run is open and no deletion
 * encloses it.
 */
#include "core/library/WordTextReader.h"

namespace brivane {

namespace {

bool isWordElement(QStringView namespaceUri)
{
    return namespaceUri == WordTextReader::wordNamespace || namespaceUri == WordTextReader::strictNamespace;
}

} // namespace

void WordTextReader::startElement(QStringView namespaceUri, QStringView name)
{
    if (!isWordElement(namespaceUri))
        return;
    // Counted before the depth test, so the deletion element itself and everything inside it are
    // skipped, nested deletions included.
    if (name == u"del")
        ++m_deletedDepth;
    if (m_deletedDepth > 0)
        return;
    if (name == u"t")
        m_inText = true;
    else if (name == u"tab")
        m_text += u'\t';
    else if (name == u"br" || name == u"cr")
        m_text += u'\n';
}

void WordTextReader::endElement(QStringView namespaceUri, QStringView name)
{
    if (!isWordElement(namespaceUri))
        return;
    if (name == u"del") {
        // Clamped at zero so that a closing del without an opening one cannot make the depth
        // negative and hide later text.
        m_deletedDepth = qMax(0, m_deletedDepth - 1);
        return;
    }
    if (m_deletedDepth > 0)
        return;
    if (name == u"t")
        m_inText = false;
    else if (name == u"p" || name == u"tr")
        m_text += u'\n';
    else if (name == u"tc")
        m_text += u'\t';
}

void WordTextReader::characters(QStringView data)
{
    if (m_inText && m_deletedDepth == 0)
        m_text += data;
}

} // namespace brivane
