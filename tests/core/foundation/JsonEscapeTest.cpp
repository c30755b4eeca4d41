/*
 * Checks that appendJsonEscaped writes, byte for byte, the same string body that QJsonDocument
 * writes. The cases cover empty text, every code unit below 0x100, non-ASCII characters, valid
 * pairs and lone surrogate halves, and long runs placed around a 4096-unit boundary. Two helpers
 * strip the framing from each output, so only the escaped content is compared.
 */
#include "core/foundation/JsonEscape.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace brivane;

namespace json_escape_test {

// What QJsonDocument writes between the quotes of a string.
QByteArray qtForm(const QString &text)
{
    const QByteArray array = QJsonDocument(QJsonArray {text}).toJson(QJsonDocument::Compact);
    // Compact output of a one-element array is ["..."], so two bytes come off each end: "a"
    // becomes ["a"], five bytes, and mid(2, 1) leaves a.
    return array.mid(2, array.size() - 4);
}

QByteArray escaped(const QString &text)
{
    // A non-empty start shows the function appends to what is already there; the seven bytes of
    // "prefix:" are cut off again.
    QByteArray out("prefix:");
    appendJsonEscaped(out, text);
    return out.mid(7);
}

// The last case has 4096 quotes, each escaped to two bytes, followed by 5000 non-ASCII units, so
// escaped output runs far past the input's block size.
TEST(JsonEscape, WritesTheBytesQtWrites)
{
    QString everyUnitBelow0x100;
    for (char16_t unit = 0; unit < 0x100; ++unit)
        everyUnitBelow0x100.append(QChar(unit));
    const QString high(QChar(0xD83D));
    const QString low(QChar(0xDE00));
    const QList<QString> cases {
        QString(),
        QStringLiteral("plain text"),
        everyUnitBelow0x100,
        QStringLiteral("quote \" backslash \\ slash / tab \t"),
        QStringLiteral("\u00e9\u0800\u4e2d\ufeff\ufffe\uffff\u2028"),
        QStringLiteral("pair \U0001F600 and \U0010FFFF"),
        QStringLiteral("lone high ") + high + QStringLiteral(" then text"),
        QStringLiteral("lone low ") + low,
        low + high,
        QStringLiteral("high at the end ") + high,
        high + high + low,
        // A pair across the writer's block boundary, and a lone half there.
        QString(4095, u'a') + high + low + QStringLiteral("tail"),
        QString(4095, u'a') + high + QStringLiteral("x"),
        QString(4096, u'"') + QString(5000, QChar(0x4e2d)),
    };
    for (const QString &text : cases)
        EXPECT_EQ(escaped(text), qtForm(text)) << text.left(40).toStdString();
}

} // namespace json_escape_test
