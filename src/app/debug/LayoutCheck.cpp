#include "app/debug/LayoutCheck.h"

#include "app/kit/WorkspaceText.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QToolButton>

namespace brivane {

namespace {

constexpr qsizetype quotedLength = 40;

QString quoted(const QString &text)
{
    QString simple = text.simplified();
    if (simple.size() > quotedLength)
        simple = simple.left(quotedLength) + u'…';
    return u'"' + simple + u'"';
}

QString describe(const QWidget *widget, const QString &text)
{
    return QString::fromLatin1(widget->metaObject()->className()) + u' ' + quoted(text);
}

// The text a widget shows, when it is one whose text this check measures.
std::optional<QString> shownText(const QWidget *widget)
{
    if (const auto *label = qobject_cast<const QLabel *>(widget); label && label->pixmap().isNull())
        return label->text();
    if (const auto *text = qobject_cast<const WorkspaceText *>(widget))
        return text->text();
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    return std::nullopt;
}

std::optional<QString> cut(const QWidget *widget)
{
    const std::optional<QString> text = shownText(widget);
    if (!text || text->isEmpty() || widget->width() <= 0)
        return std::nullopt;
    if (widget->hasHeightForWidth()) {
        const int needed = widget->heightForWidth(widget->width());
        if (needed > widget->height()) {
            return describe(widget, *text)
                + QStringLiteral(" is cut: it needs %1 px of height at %2 px wide and has %3")
                      .arg(needed)
                      .arg(widget->width())
                      .arg(widget->height());
        }
        return std::nullopt;
    }
    const QSize smallest = widget->minimumSizeHint();
    if (widget->width() < smallest.width() || widget->height() < smallest.height()) {
        return describe(widget, *text)
            + QStringLiteral(" is cut: it needs %1×%2 px and has %3×%4")
                  .arg(smallest.width())
                  .arg(smallest.height())
                  .arg(widget->width())
                  .arg(widget->height());
    }
    return std::nullopt;
}

// A standard button reads a lone "&" as the marker of a shortcut: it hides it and
// underlines the next letter ("R&D" shows as "RD").
std::optional<QString> shortcutMarker(const QWidget *widget)
{
    const bool standard = qobject_cast<const QPushButton *>(widget) || qobject_cast<const QToolButton *>(widget)
        || qobject_cast<const QCheckBox *>(widget) || qobject_cast<const QRadioButton *>(widget);
    if (!standard)
        return std::nullopt;
    const QString text = static_cast<const QAbstractButton *>(widget)->text();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != u'&')
            continue;
        if (i + 1 < text.size() && text.at(i + 1) == u'&') {
            ++i;
            continue;
        }
        return describe(widget, text) + QStringLiteral(" reads its \"&\" as a shortcut marker");
    }
    return std::nullopt;
}

// Whether an area can move its content up and down: it may show a vertical scroll bar, or
// it holds more than its height. A text shown whole with its bars off does not scroll, and
// sideways scrolling alone (wide code) leaves the wheel and the page's scrolling alone.
bool scrollsVertically(const QAbstractScrollArea *area)
{
    const QScrollBar *bar = area->verticalScrollBar();
    return area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff || bar->maximum() > bar->minimum();
}

// A text the user types into: a field, which scrolls its own text as every editor does.
bool editable(const QAbstractScrollArea *area)
{
    if (const auto *text = qobject_cast<const QTextEdit *>(area))
        return !text->isReadOnly();
    if (const auto *text = qobject_cast<const QPlainTextEdit *>(area))
        return !text->isReadOnly();
    return false;
}

// A scrolling area (a scroll area, an item view, a read-only text) inside another one,
// unless it is a box of fixed height, or fills one (a box that scrolls on purpose).
std::optional<QString> nestedScroll(const QWidget *widget, const QWidget *window)
{
    const auto *area = qobject_cast<const QAbstractScrollArea *>(widget);
    if (area == nullptr || !scrollsVertically(area) || editable(area))
        return std::nullopt;
    bool fixedBox = false;
    // The window may be a scroll area itself (content checked on its own).
    for (const QWidget *up = area; up != nullptr; up = up == window ? nullptr : up->parentWidget()) {
        const auto *outer = qobject_cast<const QAbstractScrollArea *>(up);
        if (up != area && outer != nullptr && scrollsVertically(outer)) {
            if (fixedBox)
                return std::nullopt;
            const QString name = area->objectName().isEmpty() ? area->accessibleName() : area->objectName();
            return QStringLiteral("%1 \"%2\" scrolls inside another scrolling area (%3 px high)")
                .arg(QString::fromLatin1(area->metaObject()->className()), name)
                .arg(area->height());
        }
        fixedBox = fixedBox || up->minimumHeight() == up->maximumHeight();
    }
    return std::nullopt;
}

} // namespace

QStringList LayoutCheck::problems(const QWidget *window)
{
    QStringList found;
    if (window == nullptr)
        return found;
    const QList<QWidget *> widgets = window->findChildren<QWidget *>();
    for (const QWidget *widget : widgets) {
        if (!widget->isVisibleTo(window) || widget->isWindow())
            continue;
        if (const std::optional<QString> problem = cut(widget))
            found.append(*problem);
        if (const std::optional<QString> problem = shortcutMarker(widget))
            found.append(*problem);
        if (const std::optional<QString> problem = nestedScroll(widget, window))
            found.append(*problem);
    }
    return found;
}

QStringList LayoutCheck::problemsAtMinimumSize(QWidget *window)
{
    QStringList found;
    if (window == nullptr)
        return found;
    const QSize shrink = window->size() - window->minimumSize();
    if (window->minimumSize().isEmpty() || (shrink.width() <= 0 && shrink.height() <= 0))
        return found;
    const QString where = QStringLiteral("at %1×%2: ").arg(window->minimumWidth()).arg(window->minimumHeight());
    // The content: the window's own children that take most of it (a main window's central
    // widget, content placed over the window).
    const QList<QWidget *> children = window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *content : children) {
        if (content->isWindow() || !content->isVisibleTo(window) || content->width() * 2 < window->width()
            || content->height() * 2 < window->height())
            continue;
        const QRect kept = content->geometry();
        const QSize smaller = (kept.size() - shrink.expandedTo(QSize(0, 0))).expandedTo(content->minimumSize());
        content->setGeometry(QRect(kept.topLeft(), smaller));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        for (const QString &problem : problems(content))
            found.append(where + problem);
        content->setGeometry(kept);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    return found;
}

} // namespace brivane
