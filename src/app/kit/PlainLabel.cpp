/*
 * Creates a QLabel under `parent` that Qt always shows as plain text, word-wrapped when `wrap` is
 * set.
 */
#include "app/kit/PlainLabel.h"

#include <QLabel>

namespace brivane {

QLabel *plainLabel(const QString &text, QWidget *parent, bool wrap)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    return label;
}

} // namespace brivane
