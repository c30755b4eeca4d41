/*
 * Reads a resume file into trimmed text plus an optional warning. read checks the path (exists,
 * regular file, size), picks a format from the extension, takes at most maxBytes through
 * boundedData, and then hands the bytes to readPdf, to wordBody followed by wordText, or to
 * strictUtf8. Each branch's text then passes through withNewlines and trimSeparatorsAndControls
 * before the empty and length checks, so those limits apply to the final text. Errors travel as
 * ResumeReadError, with ResumeImportError kinds wrapped by failure.
 */
#include "core/library/ResumeDocument.h"

#include "core/foundation/TextUnits.h"
#include "core/library/WordTextReader.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <zip.h>

namespace brivane {

namespace {

// The three ways read extracts text; each needs its own case in read's switch.
enum class Format { pdf, word, text };

// Chooses by the part after the last dot, case-folded, and never looks at the content: "CV.PDF"
// gives pdf, "notes.tar.md" gives text, and a name with no dot or ending in ".doc" gives none,
// which read reports as unsupported.
std::optional<Format> formatOf(const QFileInfo &info)
{
    const QString extension = info.suffix().toLower();
    if (extension == u"pdf")
        return Format::pdf;
    if (extension == u"docx")
        return Format::word;
    if (extension == u"txt" || extension == u"md" || extension == u"markdown")
        return Format::text;
    return std::nullopt;
}

// Shorthand for returning a ResumeImportError kind as the unexpected side of a ResumeReadError
// result; it converts to std::expected of any value type.
std::unexpected<ResumeReadError> failure(ResumeImportError::Kind kind)
{
    return std::unexpected(ResumeReadError(ResumeImportError {kind}));
}

// UTF-8 and nothing else: any invalid or truncated sequence is an error.
std::optional<QString> strictUtf8(const QByteArray &bytes)
{
    // Stateless keeps no partial sequence between calls, so a multi-byte character cut off at the
    // end of bytes raises hasError instead of waiting for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// At most maxBytes of the file, read through one open handle; `tooLarge` when it holds
// more (it may have grown since its size was checked).
std::expected<QByteArray, ResumeReadError> boundedData(const QString &path)
{
    QFile file(path);
    // The system's message goes out as FileSystemError, not as a ResumeImportError kind.
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(ResumeReadError(FileSystemError {file.errorString()}));
    // Asking for one byte past the limit tells "exactly maxBytes" from "more": a 10,485,760-byte
    // file comes back whole, while a file that has grown to 10,485,761 bytes yields that many here
    // and fails.
    QByteArray bytes = file.read(ResumeDocument::maxBytes + 1);
    if (bytes.size() > ResumeDocument::maxBytes)
        return failure(ResumeImportError::Kind::tooLarge);
    return bytes;
}

// Every CRLF and every lone CR becomes "\n", in one pass ("\r\r\n" is two breaks).
QString withNewlines(const QString &text)
{
    QString result;
    result.reserve(text.size());
    // Trace of "a\r\nb\rc": the CR at 1 appends "\n" and skips the LF, and the lone CR at 3
    // appends "\n", giving "a\nb\nc".
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (text[at] != u'\r') {
            result.append(text[at]);
            continue;
        }
        result.append(u'\n');
        if (at + 1 < text.size() && text[at + 1] == u'\n')
            ++at;
    }
    return result;
}

struct PdfText {
    QString text;
    std::optional<QString> warning;
};

std::expected<PdfText, ResumeReadError> readPdf(
    const QByteArray &bytes, const PdfEngine &engine, const CancelToken &cancel)
{
    auto opened = engine.open(bytes, cancel);
    if (!opened)
        return std::unexpected(opened.error());
    // The document stays owned by opened and is destroyed when readPdf returns, after every page
    // has been read.
    const std::unique_ptr<PdfDocument> &document = *opened;
    const int pages = document->pageCount();
    // Checked before any page is read, so a 51-page file fails at once without extracting any
    // text.
    if (pages > ResumeDocument::maxPages)
        return failure(ResumeImportError::Kind::tooManyPages);

    QStringList texts;
    int empty = 0;
    for (int index = 0; index < pages; ++index) {
        // Checked before each page, in addition to whatever the engine observes inside pageText.
        if (cancel.isCancelled())
            return std::unexpected(ResumeReadError(Cancelled {}));
        const auto page = document->pageText(index, cancel);
        if (!page)
            return std::unexpected(page.error());
        // A missing page text counts as empty, and so does a page whose text is empty after
        // trimming.
        const QString text = trimSeparatorsAndControls(page->value_or(QString()));
        if (text.isEmpty())
            ++empty;
        // Empty pages are still appended, so pages "A", "", "C" join into "A\n\n\n\nC" with a
        // warning that counts 1 page.
        texts.append(text);
    }
    PdfText result {texts.join(QStringLiteral("\n\n")), std::nullopt};
    // Set only when at least one page came out empty; a fully extracted PDF carries no warning.
    if (empty > 0)
        result.warning = QString::number(empty)
            + QStringLiteral(" page(s) contained no extractable text. Check that no experience or dates "
                             "are missing before saving.");
    return result;
}

// Closes what libzip opened on every path.
struct ZipArchiveCloser {
    // zip_discard closes the archive without writing anything back, which fits the read-only open.
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
struct ZipFileCloser {
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};

// The member "word/document.xml", read in chunks from the bytes already taken from the
// checked file and abandoned past maxWordBodyBytes whatever size the container declares.
std::expected<QByteArray, ResumeReadError> wordBody(const QByteArray &container, const CancelToken &cancel)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source
        = zip_source_buffer_create(container.constData(), static_cast<zip_uint64_t>(container.size()), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return failure(ResumeImportError::Kind::malformedWord);
    }
    std::unique_ptr<zip_t, ZipArchiveCloser> archive(zip_open_from_source(source, ZIP_RDONLY, &error));
    zip_error_fini(&error);
    if (!archive) {
        // A source that zip_open_from_source refused still belongs to the caller, so it is freed
        // here; once the archive has opened, the archive owns the source and zip_discard releases
        // it.
        zip_source_free(source);
        return failure(ResumeImportError::Kind::malformedWord);
    }
    // Declared after archive so that it is destroyed first: the member is closed before the
    // archive is discarded on every return path.
    std::unique_ptr<zip_file_t, ZipFileCloser> member(zip_fopen(archive.get(), "word/document.xml", 0));
    if (!member)
        return failure(ResumeImportError::Kind::malformedWord);

    QByteArray body;
    // One reused buffer of chunkBytes; each pass appends only the bytes that zip_fread reports.
    QByteArray chunk(ResumeDocument::chunkBytes, Qt::Uninitialized);
    for (;;) {
        const zip_int64_t read = zip_fread(member.get(), chunk.data(), static_cast<zip_uint64_t>(chunk.size()));
        if (read < 0)
            return failure(ResumeImportError::Kind::malformedWord);
        if (read == 0)
            break;
        body.append(chunk.constData(), static_cast<qsizetype>(read));
        // Cancellation is checked after each chunk is appended and the size after that, so at most
        // one chunk past maxWordBodyBytes is held. A body of exactly 4,194,304 bytes passes; the
        // next non-empty read makes it fail.
        if (cancel.isCancelled())
            return std::unexpected(ResumeReadError(Cancelled {}));
        if (body.size() > ResumeDocument::maxWordBodyBytes)
            return failure(ResumeImportError::Kind::tooLarge);
    }
    return body;
}

} // namespace

std::expected<QString, ResumeImportError> ResumeDocument::wordText(const QByteArray &body)
{
    // Every failure below returns this one kind, so the caller cannot tell bad encoding from a
    // declaration or from empty text.
    const ResumeImportError malformed {ResumeImportError::Kind::malformedWord};
    const std::optional<QString> decoded = strictUtf8(body);
    if (!decoded)
        return std::unexpected(malformed);
    // A plain text search before parsing rejects the body if it contains either marker in any
    // letter case, wherever it appears.
    if (decoded->contains(u"<!DOCTYPE", Qt::CaseInsensitive) || decoded->contains(u"<!ENTITY", Qt::CaseInsensitive))
        return std::unexpected(malformed);

    // Namespace processing is on by default; no entity outside the predefined ones is ever
    // resolved, and a DTD that slipped past the check above is refused too.
    QXmlStreamReader xml(*decoded);
    WordTextReader reader;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            reader.startElement(xml.namespaceUri(), xml.name());
            break;
        case QXmlStreamReader::EndElement:
            reader.endElement(xml.namespaceUri(), xml.name());
            break;
        case QXmlStreamReader::Characters:
            // CDATA text is skipped; only ordinary character data reaches the reader, which keeps
            // it only inside a w:t run.
            if (!xml.isCDATA())
                reader.characters(xml.text());
            break;
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            return std::unexpected(malformed);
        default:
            break;
        }
    }
    // Well-formed XML that yields no text still counts as malformed; text made only of breaks
    // passes here, but read later reports it as noText once it is trimmed.
    if (xml.hasError() || reader.text().isEmpty())
        return std::unexpected(malformed);
    return reader.text();
}

std::expected<ImportedResume, ResumeReadError> ResumeDocument::read(
    const QString &path, const PdfEngine &pdf, const CancelToken &cancel)
{
    QFileInfo info(path);
    // Drops any cached file information, so the checks below see the file as it is now.
    info.refresh();
    if (!info.exists())
        return std::unexpected(ResumeReadError(FileSystemError {
            QStringLiteral("The file “%1” couldn’t be opened because there is no such file.").arg(info.fileName())}));
    // Only a regular file: a folder, a device or a pipe is never opened (a pipe would block).
    if (!info.isFile())
        return failure(ResumeImportError::Kind::unreadable);
    // Size is checked before the extension, so an oversized file of any type reports tooLarge
    // rather than unsupported; boundedData checks again on the bytes actually read.
    if (info.size() > maxBytes)
        return failure(ResumeImportError::Kind::tooLarge);
    const std::optional<Format> format = formatOf(info);
    if (!format)
        return failure(ResumeImportError::Kind::unsupported);

    auto bytes = boundedData(path);
    if (!bytes)
        return std::unexpected(bytes.error());

    QString text;
    std::optional<QString> warning;
    switch (*format) {
    case Format::pdf: {
        auto read = readPdf(*bytes, pdf, cancel);
        if (!read)
            return std::unexpected(read.error());
        text = std::move(read->text);
        warning = std::move(read->warning);
        break;
    }
    case Format::word: {
        auto body = wordBody(*bytes, cancel);
        if (!body)
            return std::unexpected(body.error());
        auto words = wordText(*body);
        if (!words)
            return std::unexpected(ResumeReadError(words.error()));
        text = std::move(*words);
        // Every Word import carries the fixed wordWarning, because images, headers, footers and
        // comments are never gathered.
        warning = wordWarning;
        break;
    }
    case Format::text: {
        std::optional<QString> decoded = strictUtf8(*bytes);
        if (!decoded)
            return failure(ResumeImportError::Kind::unreadable);
        text = std::move(*decoded);
        break;
    }
    }

    // Breaks are normalised before trimming, so a lone CR at either end is trimmed as a newline,
    // and the checks below see the final text.
    text = trimSeparatorsAndControls(withNewlines(text));
    if (text.isEmpty())
        return failure(ResumeImportError::Kind::noText);
    // Length is counted in Unicode scalars: 50,000 pass and 50,001 fail with tooLong.
    if (scalarCount(text) > maxTextScalars)
        return failure(ResumeImportError::Kind::tooLong);
    return ImportedResume {
        graphemePrefix(info.completeBaseName(), maxTitleCharacters), std::move(text), std::move(warning)};
}

} // namespace brivane
