/*
 * Builds .docx test inputs in memory. container() writes the given name and bytes pairs into a
 * deflated zip through libzip, in a temporary directory, and reads the finished archive back.
 * body(), paragraph() and document() assemble the WordprocessingML that goes inside it. Failures
 * are reported with gtest's ADD_FAILURE or ASSERT macros rather than thrown, so a caller gets an
 * empty array and the test keeps running but is marked failed.
 */
#include "support/DocxFixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <zip.h>

namespace brivane::test::DocxFixture {

QByteArray container(const QList<std::pair<QString, QByteArray>> &members)
{
    // The directory and the zip inside it are deleted when this function returns, so the archive
    // must be read back before then.
    QTemporaryDir dir;
    const QByteArray path = dir.filePath(QStringLiteral("fixture.zip")).toLocal8Bit();
    int error = 0;
    zip_t *archive = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) {
        ADD_FAILURE() << "zip_open failed: " << error;
        return {};
    }
    for (const auto &[name, bytes] : members) {
        // libzip reads the buffers when the archive is closed; they live until then.
        zip_source_t *source
            = zip_source_buffer(archive, bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0);
        const zip_int64_t index = zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        // When the add fails, the source still belongs to the caller and is freed here; on success
        // the archive owns it.
        if (index < 0) {
            zip_source_free(source);
            ADD_FAILURE() << "zip_file_add failed";
        } else {
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9);
        }
    }
    // zip_close is where members are read, compressed and written. A failure leaves the archive
    // open, hence zip_discard.
    if (zip_close(archive) != 0) {
        ADD_FAILURE() << "zip_close failed";
        zip_discard(archive);
        return {};
    }
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read the fixture back";
        return {};
    }
    return file.readAll();
}

QByteArray body(const QByteArray &bodyXml)
{
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                             "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                             "<w:body>")
        + bodyXml + QByteArrayLiteral("</w:body></w:document>");
}

QByteArray document(const QByteArray &bodyXml)
{
    return container({{QStringLiteral("[Content_Types].xml"), QByteArrayLiteral("<Types/>")},
        {QStringLiteral("word/document.xml"), body(bodyXml)}});
}

QByteArray paragraph(const QByteArray &text)
{
    // The text goes in unescaped, so it must already be valid XML character data.
    return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>";
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

} // namespace brivane::test::DocxFixture
