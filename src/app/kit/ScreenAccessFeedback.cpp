/*
 * Shows the result row of the screen-access check and redraws it on every screenAccessCheckChanged
 * from the model. refresh reads the check's state, icon, message and checked time. It shows a busy
 * bar or a tinted icon and fills two plain-text labels. The icon colour comes from iconColour, and
 * the second line comes from PreparePageState::lastChecked. Without a model the row keeps its
 * empty widgets.
 */
#include "app/kit/ScreenAccessFeedback.h"

#include "app/kit/PlainLabel.h"
#include "app/kit/PreparePageState.h"
#include "app/kit/WorkspaceStyle.h"
#include "app/look/SymbolIcon.h"
#include "app/session/SessionModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStyle>
#include <QVBoxLayout>

namespace brivane {

namespace {

// Ready uses the accent colour and failed the ink colour; idle, checking and cancelled fall
// through to muted.
QColor iconColour(ScreenAccessCheck::State state)
{
    switch (state) {
    case ScreenAccessCheck::State::ready:
        return WorkspaceStyle::accent();
    case ScreenAccessCheck::State::failed:
        return WorkspaceStyle::ink();
    case ScreenAccessCheck::State::idle:
    case ScreenAccessCheck::State::checking:
    case ScreenAccessCheck::State::cancelled:
        break;
    }
    return WorkspaceStyle::muted();
}

} // namespace

ScreenAccessFeedback::ScreenAccessFeedback(SessionModel *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("screen-access-result"));
    setAccessibleName(QStringLiteral("screen-access-result"));
    setMinimumHeight(minimumRowHeight);
    setFont(WorkspaceStyle::font(12));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_progress = new QProgressBar(this);
    // A 0 to 0 range turns QProgressBar into an indeterminate busy indicator with no percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedSize(16, 16);
    // AlignTop keeps the indicator and icon level with the first text line when the message wraps
    // onto more lines.
    row->addWidget(m_progress, 0, Qt::AlignTop);
    m_icon = new QLabel(this);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    m_message = plainLabel(QString(), this, true);
    m_lastChecked = plainLabel(QString(), this, true);
    // The checked-time line is drawn in the muted colour beneath the message.
    m_lastChecked->setStyleSheet(QStringLiteral("color: %1;").arg(WorkspaceStyle::css(WorkspaceStyle::muted())));
    texts->addWidget(m_message);
    texts->addWidget(m_lastChecked);
    texts->addStretch(1);
    row->addLayout(texts, 1);

    if (m_model)
        connect(m_model, &SessionModel::screenAccessCheckChanged, this, &ScreenAccessFeedback::refresh);
    // Runs once here so the row matches the current check before any signal arrives.
    refresh();
}

void ScreenAccessFeedback::refresh()
{
    if (!m_model)
        return;
    const ScreenAccessCheck &check = m_model->screenAccessCheck();
    const bool checking = check.state() == ScreenAccessCheck::State::checking;
    // The bar and the icon share one slot: exactly one of them is visible at a time.
    m_progress->setVisible(checking);
    m_icon->setVisible(!checking);
    // The pixmap does not name its symbol, so the name is also stored as a property that the
    // icon() accessor exposes.
    m_icon->setProperty("symbol", check.icon());
    // Drawn at 16 logical pixels times the device pixel ratio, so the icon stays sharp on
    // high-density screens.
    m_icon->setPixmap(tintedSymbol(check.icon(), 16, iconColour(check.state()), devicePixelRatioF()));
    m_message->setText(check.message());
    const std::optional<QString> last = PreparePageState::lastChecked(check);
    m_lastChecked->setText(last.value_or(QString()));
    // The label is hidden rather than left empty, so it takes no space unless the check is ready.
    m_lastChecked->setVisible(last.has_value());
}

} // namespace brivane
