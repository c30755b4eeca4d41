/*
 * Builds small PDF files in memory for tests and counts PDF text helper processes still running
 * under this program. ofObjects numbers the objects from 1 and adds the cross-reference table and
 * a trailer whose /Root is object 1, so every document lists its catalog first. The document
 * makers build their pages from stream and the anonymous pageOfStreams and compressed, which gives
 * a reader heavy work from files of a few kilobytes.
 */
#include "support/PdfFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace brivane::test {

// The path is fixed at compile time by the BRIVANE_PDF_TEXT_HELPER macro.
QString PdfFixture::helper()
{
    return QStringLiteral(BRIVANE_PDF_TEXT_HELPER);
}

QByteArray PdfFixture::ofObjects(const QList<QByteArray> &objects, const QByteArray &trailer)
{
    QByteArray pdf = "%PDF-1.4\n";
    // Each offset is taken before its object is appended; the first object starts at 9, just after
    // the nine-byte header.
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // Entry 0 is the required free entry, so the table and /Size count one more than the objects.
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R " + trailer
        + " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

QByteArray PdfFixture::stream(const QByteArray &dictionary, const QByteArray &data)
{
    return "<< " + dictionary + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

QByteArray PdfFixture::nestedForms(int depth)
{
    QList<QByteArray> objects {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 5 0 R "
        "/Resources << /Font << /F 4 0 R >> /XObject << /X 6 0 R >> >> >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        stream("", "/X Do"),
    };
    // The form dictionary leaves /Resources open, and both branches below close it; the first adds
    // its own /XObject entry before closing.
    const QByteArray form = "/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources << /Font << /F 4 0 R >>";
    for (int level = 0; level <= depth; ++level) {
        if (level < depth) {
            // The form being appended becomes object size()+1, so its successor is size()+2. With
            // depth 2, objects 6 and 7 each draw their successor ten times, and object 8 shows the
            // letter.
            const QByteArray next = QByteArray::number(objects.size() + 2);
            objects.append(stream(form + " /XObject << /X " + next + " 0 R >> >>", QByteArray("/X Do ").repeated(10)));
        } else {
            objects.append(stream(form + " >>", "BT /F 12 Tf 10 10 Td (a) Tj ET"));
        }
    }
    return ofObjects(objects);
}

namespace {

// One page whose contents are `streams` (objects 5, 6, …) named in the order of `order`,
// counted from 0; object 4 is a font the streams may show text in as /F.
QByteArray pageOfStreams(const QList<QByteArray> &streams, const QList<int> &order)
{
    QByteArray contents = "[";
    for (int index : order)
        contents += " " + QByteArray::number(5 + index) + " 0 R";
    QList<QByteArray> objects {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents " + contents
            + " ] /Resources << /Font << /F 4 0 R >> >> >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    objects.append(streams);
    return PdfFixture::ofObjects(objects);
}

// A FlateDecode stream of `data` (qCompress puts a four-byte length before the zlib data).
QByteArray compressed(const QByteArray &data)
{
    return PdfFixture::stream("/Filter /FlateDecode", qCompress(data, 9).mid(4));
}

} // namespace

QByteArray PdfFixture::blankContents(int copies)
{
    // One stream object is listed copies times; 3 gives /Contents [ 5 0 R 5 0 R 5 0 R ].
    return pageOfStreams({compressed(QByteArray(1024 * 1024, ' '))}, QList<int>(copies, 0));
}

QByteArray PdfFixture::textAfterBlanks(int megabytes, const QByteArray &text)
{
    QList<int> order(megabytes, 0);
    order.append(1);
    return pageOfStreams(
        {compressed(QByteArray(1024 * 1024, ' ')), stream("", "BT /F 12 Tf 10 10 Td (" + text + ") Tj ET")}, order);
}

QByteArray PdfFixture::hugeArray(int copies)
{
    // Object 5 opens the array, object 6 adds 524288 zeros each time it is named, and object 7
    // closes and pops the array, so copies 2 gives 1048576 numbers.
    QList<int> order {0};
    order.append(QList<int>(copies, 1));
    order.append(2);
    return pageOfStreams(
        {stream("", "["), compressed(QByteArray("0 ").repeated(512 * 1024)), stream("", "] pop")}, order);
}

int PdfFixture::runningHelpers()
{
    int found = 0;
    const QByteArray parent = QByteArray::number(QCoreApplication::applicationPid());
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // pid (name) state ppid …; the name may hold spaces, so split after its ")".
        const qsizetype close = line.lastIndexOf(')');
        // Past ") " the fields are the state and then the parent pid, so for "123
        // (brivane-pdf-tex) S 456 …" fields[1] is "456".
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        // The kernel shows at most 15 characters of a process name, hence the cut-off prefix.
        if (line.contains("(brivane-pdf-tex") && fields.size() > 1 && fields[1] == parent)
            ++found;
    }
    return found;
}

} // namespace brivane::test
