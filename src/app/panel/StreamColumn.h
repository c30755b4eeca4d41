#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace brivane {

class NativeStreamView;

// One text column of the panel (the live conversation, the quick prompts): a header with
// title, symbol and a trailing caption, the growing text, and "Back to live ↓" over its
// bottom while the reader is away from the live end.
class StreamColumn final : public QWidget
{
    Q_OBJECT

public:
    StreamColumn(const QString &title, const QString &symbol, QWidget *parent = nullptr);

    void setTrailing(const QString &trailing);
    // Shows "Back to live ↓" while the column does not follow its live end.
    void setFollows(bool follows);

    [[nodiscard]] NativeStreamView *stream() const { return m_stream; }
    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QLabel *trailingLabel() const { return m_trailing; }
    [[nodiscard]] QPushButton *backToLiveButton() const { return m_backToLive; }

    static inline const QString backToLiveText = QStringLiteral("Back to live ↓");

Q_SIGNALS:
    void backToLive();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeButton();
    void fitTrailing();

    QWidget *m_header = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_trailing = nullptr;
    QWidget *m_body = nullptr;
    NativeStreamView *m_stream = nullptr;
    QPushButton *m_backToLive = nullptr;
};

} // namespace brivane
