/*
 * Gathers every text a person could read on the harness page, for checks like
 * visibleTexts().contains(...); with no page it returns an empty list.
 */
#include "PagesHarness.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>

namespace brivane::test {

QStringList PagesHarness::visibleTexts() const
{
    QStringList texts;
    if (!page)
        return texts;
    // findChildren reaches all descendants, hidden ones included, and empty tooltips and names are
    // appended too.
    for (const QWidget *widget : page->findChildren<QWidget *>()) {
        texts.append(widget->toolTip());
        texts.append(widget->accessibleName());
        if (const auto *label = qobject_cast<const QLabel *>(widget))
            texts.append(label->text());
        else if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
            texts.append(button->text());
        else if (const auto *field = qobject_cast<const QLineEdit *>(widget))
            texts.append(field->text());
    }
    return texts;
}

} // namespace brivane::test
