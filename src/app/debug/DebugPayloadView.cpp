/*
 * Turns one recorded payload into display text on a worker thread and shows it in a DebugTextView
 * under a title and a copy button. The constructor builds the widgets, shows the placeholder and
 * calls prepare(), which runs prepared() through QtConcurrent and hands the result back on the
 * main thread through a QFutureWatcher; that stores it in m_readable, shows it and emits
 * readableChanged. update() applies a new font size or backing at once, but prepares again only
 * when the raw text or the mode changed. Only the newest watcher's result is ever kept.
 */
#include "app/debug/DebugPayloadView.h"

#include "app/debug/DebugTextView.h"
#include "core/diagnostics/DebugPromptText.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QtConcurrentRun>

namespace brivane {

namespace {

const QString sectionRule = QStringLiteral("\n\n────────\n\n");

// Pretty JSON as the view shows it: sorted keys (QJsonObject keeps them sorted), no final
// line feed, and forward slashes escaped.
QString prettyJson(const QJsonDocument &document)
{
    // toJson ends indented output with a line feed; chopping it keeps the raw section from ending
    // in a blank line when the sections are joined.
    QString text = QString::fromUtf8(document.toJson(QJsonDocument::Indented));
    if (text.endsWith(u'\n'))
        text.chop(1);
    // A slash can only stand inside a JSON string, so every one of them is escaped.
    return text.replace(u'/', QStringLiteral("\\/"));
}

QString prepared(const QString &raw, bool promptOnly)
{
    // Runs on a worker thread, so it works only from its arguments, which QtConcurrent::run copied
    // when the run started.
    return promptOnly ? DebugPromptText::render(raw) : DebugPayloadView::format(raw);
}

// Captions are 10 points; only the title asks for medium weight.
QFont captionFont(const QFont &base, bool medium)
{
    QFont font = base;
    font.setPointSizeF(10);
    if (medium)
        font.setWeight(QFont::Medium);
    return font;
}

} // namespace

QString DebugPayloadView::format(const QString &raw)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(raw.toUtf8(), &error);
    // A parse error or any top-level value that is not an object or array returns the text as it
    // came, with no sections.
    if (error.error != QJsonParseError::NoError || (!document.isObject() && !document.isArray()))
        return raw;

    QStringList sections;
    if (document.isObject()) {
        const QJsonObject object = document.object();
        if (const QJsonValue instructions = object.value(QStringLiteral("instructions")); instructions.isString())
            sections.append(QStringLiteral("INSTRUCTIONS\n") + instructions.toString());
        if (const QJsonValue input = object.value(QStringLiteral("input")); input.isString())
            sections.append(QStringLiteral("INPUT\n") + input.toString());
        // Output text is gathered only when every output item is an object; an item whose content
        // is not an array, or holds any non-object part, is skipped whole. Example:
        // {"output":[{"content":[{"text":"Hi"},{"text":"there"}]}]} gives "OUTPUT
        // TEXT\nHi\nthere"; one string item anywhere in output drops the whole section.
        if (const QJsonValue output = object.value(QStringLiteral("output")); output.isArray()) {
            const QJsonArray items = output.toArray();
            const bool allObjects
                = std::all_of(items.begin(), items.end(), [](const QJsonValue &item) { return item.isObject(); });
            QStringList texts;
            if (allObjects) {
                for (const QJsonValue &item : items) {
                    const QJsonValue content = item.toObject().value(QStringLiteral("content"));
                    if (!content.isArray())
                        continue;
                    const QJsonArray parts = content.toArray();
                    if (!std::all_of(
                            parts.begin(), parts.end(), [](const QJsonValue &part) { return part.isObject(); }))
                        continue;
                    for (const QJsonValue &part : parts) {
                        if (const QJsonValue text = part.toObject().value(QStringLiteral("text")); text.isString())
                            texts.append(text.toString());
                    }
                }
            }
            if (!texts.isEmpty())
                sections.append(QStringLiteral("OUTPUT TEXT\n") + texts.join(u'\n'));
        }
    }
    // The pretty JSON always comes last; for an array payload it is the only section.
    sections.append(QStringLiteral("RAW JSON (formatted)\n") + prettyJson(document));
    return sections.join(sectionRule);
}

DebugPayloadView::DebugPayloadView(
    const QString &title, const QString &raw, bool promptOnly, double fontSize, double backing, QWidget *parent)
    : QWidget(parent)
    , m_raw(raw)
    , m_promptOnly(promptOnly)
    , m_fontSize(fontSize)
    , m_backing(backing)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);

    auto *row = new QHBoxLayout;
    m_title = new QLabel(title, this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(captionFont(font(), true));
    // The label follows the mode, as copiedText() copies the rendered prompt in prompt mode and
    // the raw text otherwise.
    m_copy = new QPushButton(promptOnly ? QStringLiteral("Copy prompt") : QStringLiteral("Copy raw"), this);
    m_copy->setFont(captionFont(font(), false));
    row->addWidget(m_title);
    row->addStretch(1);
    row->addWidget(m_copy);
    layout->addLayout(row);

    m_text = new DebugTextView(this);
    layout->addWidget(m_text);

    connect(m_copy, &QPushButton::clicked, this, [this] {
        QClipboard *clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(copiedText());
    });
    // m_readable is still empty here, so showText() puts up the placeholder until prepare()
    // delivers.
    showText();
    prepare();
}

DebugPayloadView::~DebugPayloadView() = default;

void DebugPayloadView::update(const QString &raw, bool promptOnly, double fontSize, double backing)
{
    // Computed before the members are overwritten; a change of only font size or backing needs no
    // new preparation.
    const bool identityChanged = raw != m_raw || promptOnly != m_promptOnly;
    m_raw = raw;
    m_fontSize = fontSize;
    m_backing = backing;
    if (promptOnly != m_promptOnly) {
        m_promptOnly = promptOnly;
        m_copy->setText(promptOnly ? QStringLiteral("Copy prompt") : QStringLiteral("Copy raw"));
    }
    // Reapplies the new look to the text already prepared; DebugTextView::show does nothing when
    // text and look are unchanged.
    showText();
    if (identityChanged)
        prepare();
}

QString DebugPayloadView::copiedText() const
{
    return m_promptOnly ? DebugPromptText::render(m_raw) : m_raw;
}

void DebugPayloadView::prepare()
{
    // A preparation still running for an earlier text is dropped when it ends.
    if (m_watcher) {
        // Cutting the old watcher off and deleting it later means its result can no longer replace
        // a newer one.
        m_watcher->disconnect(this);
        m_watcher->deleteLater();
    }
    auto *watcher = new QFutureWatcher<QString>(this);
    m_watcher = watcher;
    connect(watcher, &QFutureWatcher<QString>::finished, this, [this, watcher] {
        // A finished signal from a watcher that is no longer current is ignored, so the shown text
        // always matches the latest raw text and mode.
        if (watcher != m_watcher)
            return;
        // m_watcher is a QPointer, so once this watcher is deleted it reads null and the next
        // prepare() has nothing to drop.
        m_readable = watcher->result();
        watcher->deleteLater();
        showText();
        Q_EMIT readableChanged();
    });
    // m_raw and m_promptOnly are copied into the run now; later updates do not reach a run already
    // started.
    watcher->setFuture(QtConcurrent::run(prepared, m_raw, m_promptOnly));
}

void DebugPayloadView::showText()
{
    m_text->show(m_readable.isEmpty() ? QStringLiteral("Preparing text…") : m_readable, m_fontSize, m_backing);
}

} // namespace brivane
