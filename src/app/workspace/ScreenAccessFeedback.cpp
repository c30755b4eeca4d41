/*
 * Shows the session's screen-access check as one row: a busy bar or an icon on the left, and a
 * message with an optional "Last checked" line on the right. The constructor builds the row and
 * redraws on each check change. render takes its text from the static lines function, and
 * shownLines and showsProgress read back what is on screen, so a check and its rendering can be
 * compared directly.
 */
#include "app/workspace/ScreenAccessFeedback.h"

#include "app/panel/Brand.h"
#include "app/session/SessionModel.h"
#include "app/workspace/WorkspacePageParts.h"

#include <QFile>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace brivane {

namespace {

constexpr int textSize = 12;
constexpr int indicatorSize = 14;
constexpr int minimumRowHeight = 36;

} // namespace

ScreenAccessFeedback::ScreenAccessFeedback(SessionModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("screen-access-result"));
    setAccessibleName(QStringLiteral("screen-access-result"));
    setMinimumHeight(minimumRowHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_progress = new QProgressBar(this);
    // A range of 0 to 0 makes the bar an indeterminate busy indicator with no fixed end.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    // 28 by 7 pixels: a thin bar twice as wide as the 14-pixel icon.
    m_progress->setFixedSize(indicatorSize * 2, indicatorSize / 2);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(indicatorSize, indicatorSize);
    row->addWidget(m_progress, 0, Qt::AlignTop);
    row->addWidget(m_icon, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(3);
    m_message = WorkspacePageParts::text(QString(), textSize, this);
    m_checked = WorkspacePageParts::secondary(QString(), textSize, this);
    column->addWidget(m_message);
    column->addWidget(m_checked);
    row->addLayout(column, 1);

    connect(&m_model, &SessionModel::screenAccessCheckChanged, this, &ScreenAccessFeedback::render);
    render();
}

QStringList ScreenAccessFeedback::lines(const ScreenAccessCheck &check, const QLocale &locale)
{
    QStringList shown {check.message()};
    // Only a ready check gets the second line, with its check time turned to local time and
    // written in the locale's short time form.
    if (check.state() == ScreenAccessCheck::State::ready)
        shown.append(QStringLiteral("Last checked ")
            + locale.toString(check.checkedAt().toLocalTime().time(), QLocale::ShortFormat)
            + QStringLiteral(". Audio connects when you start."));
    return shown;
}

bool ScreenAccessFeedback::showsProgress() const
{
    return !m_progress->isHidden();
}

QStringList ScreenAccessFeedback::shownLines() const
{
    QStringList shown {m_message->text()};
    if (!m_checked->isHidden())
        shown.append(m_checked->text());
    return shown;
}

void ScreenAccessFeedback::render()
{
    const ScreenAccessCheck &check = m_model.screenAccessCheck();
    const bool checking = check.state() == ScreenAccessCheck::State::checking;
    m_progress->setVisible(checking);
    m_icon->setVisible(!checking);
    // While checking, the symbol is empty, so the icon is cleared and its accessible name is empty
    // too.
    m_symbol = checking ? QString() : check.icon();
    Brand::loadResources();
    const QString path = QStringLiteral(":/brivane/icons/") + m_symbol + QStringLiteral(".svg");
    // An empty symbol, or one with no matching icon file in the resources, leaves an empty pixmap
    // instead of a broken image.
    m_icon->setPixmap(
        !m_symbol.isEmpty() && QFile::exists(path) ? QIcon(path).pixmap(indicatorSize, indicatorSize) : QPixmap());
    m_icon->setAccessibleName(m_symbol);
    const QStringList shown = lines(check);
    // value gives an empty string past the list's end, so a single line also empties the second
    // label, which is then hidden.
    m_message->setText(shown.value(0));
    m_checked->setText(shown.value(1));
    m_checked->setVisible(shown.size() > 1);
}

} // namespace brivane
