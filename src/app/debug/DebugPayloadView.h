#pragma once

#include <QFutureWatcher>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

namespace brivane {

class DebugTextView;

// One recorded request or response: its title, a copy button and the payload text, made
// readable off the main thread. With `promptOnly` only the prompt of a request is shown.
class DebugPayloadView : public QWidget
{
    Q_OBJECT

public:
    DebugPayloadView(const QString &title, const QString &raw, bool promptOnly, double fontSize, double backing,
        QWidget *parent = nullptr);
    ~DebugPayloadView() override;

    // Prepares the display text again when the raw text or the mode changed; the previous
    // text stays until the new one is ready.
    void update(const QString &raw, bool promptOnly, double fontSize, double backing);

    [[nodiscard]] const QString &raw() const { return m_raw; }
    [[nodiscard]] bool promptOnly() const { return m_promptOnly; }
    // The prepared text; empty until it is ready.
    [[nodiscard]] const QString &readable() const { return m_readable; }
    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QPushButton *copyButton() const { return m_copy; }
    [[nodiscard]] DebugTextView *textView() const { return m_text; }
    // What the copy button puts on the clipboard: the recorded text, or its prompt.
    [[nodiscard]] QString copiedText() const;

    // The readable form of a JSON payload: the instructions, input and output texts each in
    // their own section, then the whole JSON pretty-printed with sorted keys. Anything that
    // is not a JSON object or array comes back unchanged.
    [[nodiscard]] static QString format(const QString &raw);

Q_SIGNALS:
    void readableChanged();

private:
    void prepare();
    void showText();

    QString m_raw;
    bool m_promptOnly = false;
    double m_fontSize = 12;
    double m_backing = 0;
    QString m_readable;
    QLabel *m_title = nullptr;
    QPushButton *m_copy = nullptr;
    DebugTextView *m_text = nullptr;
    QPointer<QFutureWatcher<QString>> m_watcher;
};

} // namespace brivane
