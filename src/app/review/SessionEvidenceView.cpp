#include "app/review/SessionEvidenceView.h"

#include "app/account/CloudAccount.h"
#include "app/journal/ReviewAPI.h"
#include "app/journal/SessionJournal.h"
#include "app/look/DisclosureGroup.h"
#include "app/look/InterviewGlass.h"
#include "app/look/ResizedFont.h"
#include "core/foundation/Uuid.h"
#include "core/model/TimeLabel.h"

#include <QCoroFuture>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>
#include <QtConcurrentRun>

namespace brivane {

SessionEvidenceView::Services SessionEvidenceView::Services::of(CloudAccount *account, std::shared_ptr<ReviewAPI> api)
{
    QPointer<CloudAccount> weak(account);
    Services services;
    services.user = [weak]() -> std::optional<QUuid> {
        if (!weak || !weak->user())
            return std::nullopt;
        return weak->user()->id;
    };
    services.token = [weak]() -> std::optional<QString> {
        if (!weak)
            return std::nullopt;
        const std::optional<CloudCredential> credential = weak->sharedCredential();
        if (!credential)
            return std::nullopt;
        return credential->access_token;
    };
    services.readLocal = [](QUuid owner, QUuid id) -> std::optional<QList<ReviewEvent>> {
        auto loaded = SessionJournal::load(SessionJournal::root(owner) + u'/' + uuidLower(id));
        if (!loaded)
            return std::nullopt;
        return loaded->events;
    };
    services.remote
        = [api](QUuid id, qint64 chunk, QString token) -> QCoro::Task<std::expected<QList<ReviewEvent>, QString>> {
        auto task = api->evidence(id, chunk, token);
        auto page = co_await std::move(task);
        if (!page)
            co_return std::unexpected(page.error().description());
        co_return *page;
    };
    return services;
}

SessionEvidenceView::SessionEvidenceView(const QUuid &id, Services services, QWidget *parent)
    : QWidget(parent)
    , m_id(id)
    , m_services(std::move(services))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_group = new DisclosureGroup(QStringLiteral("Recorded decisions & model requests"), this);
    layout->addWidget(m_group);
    QVBoxLayout *content = m_group->contentLayout();
    content->setContentsMargins(10, 10, 10, 10);
    content->setSpacing(12);
    auto secondary = [](QLabel *label) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, InterviewGlass::secondaryInk());
        label->setPalette(palette);
    };
    auto *retention = new QLabel(QStringLiteral("Private text evidence is retained for 30 days. Audio and screenshot "
                                                "pixels are not retained."),
        m_group->content());
    secondary(retention);
    QFont caption = retention->font();
    caption = resizedFont(caption, -2);
    retention->setFont(caption);
    content->addWidget(retention);

    // Each event is a collapsed row; its child holds the id and the full body. Items hold
    // plain text only.
    m_model = new QStandardItemModel(this);
    m_list = new QTreeView(m_group->content());
    m_list->setModel(m_model);
    m_list->setHeaderHidden(true);
    m_list->setUniformRowHeights(false);
    m_list->setWordWrap(true);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setMinimumHeight(200);
    content->addWidget(m_list, 1);
    // Only opened events carry a text widget, so thousands of rows stay light.
    connect(m_list, &QTreeView::expanded, this, &SessionEvidenceView::showBody);
    connect(m_list, &QTreeView::collapsed, this,
        [this](const QModelIndex &row) { m_list->setIndexWidget(m_model->index(1, 0, row), nullptr); });

    m_load = new QPushButton(m_group->content());
    content->addWidget(m_load, 0, Qt::AlignLeft);
    m_doneLabel = new QLabel(QStringLiteral("No more retained evidence."), m_group->content());
    secondary(m_doneLabel);
    content->addWidget(m_doneLabel);
    m_message = new QLabel(m_group->content());
    secondary(m_message);
    content->addWidget(m_message);
    connect(m_load, &QPushButton::clicked, this, [this] { loadPage(); });
    refresh();
}

void SessionEvidenceView::refresh()
{
    m_load->setVisible(!m_done);
    m_load->setEnabled(!m_loading);
    m_load->setText(m_loading          ? QStringLiteral("Loading\u2026")
            : m_model->rowCount() == 0 ? QStringLiteral("Load recorded evidence")
                                       : QStringLiteral("Load more evidence"));
    m_doneLabel->setVisible(m_done);
    m_message->setVisible(!m_message->text().isEmpty());
}

namespace {

QFont bodyFont()
{
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(12);
    return mono;
}

} // namespace

QPlainTextEdit *SessionEvidenceView::bodyText(const QModelIndex &row) const
{
    return qobject_cast<QPlainTextEdit *>(m_list->indexWidget(m_model->index(1, 0, row)));
}

void SessionEvidenceView::showBody(const QModelIndex &row)
{
    const QModelIndex body = m_model->index(1, 0, row);
    if (!body.isValid() || m_list->indexWidget(body))
        return;
    auto *text = new QPlainTextEdit;
    text->setReadOnly(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setFrameShape(QFrame::NoFrame);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text->setFont(bodyFont());
    text->setAccessibleName(QStringLiteral("Event body"));
    text->setPlainText(body.data().toString());
    // The row is as tall as every line of the body, with room for a horizontal scroll bar
    // under long lines.
    const int lines = text->document()->blockCount();
    const int margin = int(std::ceil(text->document()->documentMargin()));
    const int height = lines * QFontMetrics(text->font()).lineSpacing() + 2 * margin
        + text->horizontalScrollBar()->sizeHint().height();
    // The view sizes the row to its widget's height.
    text->setFixedHeight(height);
    m_list->setIndexWidget(body, text);
}

void SessionEvidenceView::append(const QList<ReviewEvent> &events)
{
    const QFont mono = bodyFont();
    for (const ReviewEvent &event : events) {
        auto *row = new QStandardItem(
            timeLabel(event.time) + QStringLiteral(" \u00b7 ") + event.kind + QStringLiteral(" \u00b7 ") + event.title);
        row->setEditable(false);
        auto *label = new QStandardItem(QStringLiteral("Event ") + event.id);
        label->setEditable(false);
        auto *body = new QStandardItem(event.body);
        body->setEditable(false);
        body->setFont(mono);
        row->appendRow(label);
        row->appendRow(body);
        m_model->appendRow(row);
    }
}

QCoro::Task<void> SessionEvidenceView::loadPage()
{
    QPointer<SessionEvidenceView> self(this);
    const std::optional<QUuid> owner = m_services.user ? m_services.user() : std::nullopt;
    if (!owner) {
        m_message->setText(QStringLiteral("Sign in to read your account evidence."));
        refresh();
        co_return;
    }
    m_loading = true;
    refresh();
    const qint64 n = m_chunk;
    const QUuid id = m_id;
    auto readLocal = m_services.readLocal;
    auto reading = QtConcurrent::run([readLocal, owner, id] { return readLocal(*owner, id); });
    const std::optional<QList<ReviewEvent>> local = co_await std::move(reading);
    if (!self)
        co_return;

    QList<ReviewEvent> page;
    if (local) {
        const QList<QList<ReviewEvent>> pages = SessionJournal::chunked(*local);
        if (n < pages.size())
            page = pages[n];
    } else if (const std::optional<QString> token = m_services.token ? m_services.token() : std::nullopt) {
        auto task = m_services.remote(m_id, m_chunk, *token);
        auto reply = co_await std::move(task);
        if (!self)
            co_return;
        if (!reply) {
            m_message->setText(QStringLiteral("Could not load evidence. Please try again."));
            m_loading = false;
            refresh();
            co_return;
        }
        page = *reply;
    }
    const std::optional<QUuid> now = m_services.user ? m_services.user() : std::nullopt;
    if (now && *now == *owner) {
        append(page);
        ++m_chunk;
        m_done = page.isEmpty();
    }
    m_loading = false;
    refresh();
}

} // namespace brivane
