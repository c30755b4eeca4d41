#pragma once

#include <QAbstractButton>
#include <QString>

namespace brivane {

// A toolbar button of the interview panel: its symbol over its title, in the brand colour
// on a faint brand-coloured rounded background while selected, in ink otherwise.
class InterviewToolbarLabel final : public QAbstractButton
{
    Q_OBJECT

public:
    InterviewToolbarLabel(
        const QString &title, const QString &symbol, bool selected = false, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setSymbol(const QString &symbol);
    [[nodiscard]] QString symbol() const { return m_symbol; }
    void setSelected(bool selected);
    [[nodiscard]] bool isSelected() const { return m_selected; }

    // The colour of symbol and title in the current state.
    [[nodiscard]] QColor foreground() const;

    [[nodiscard]] QSize sizeHint() const override;

    static constexpr int labelWidth = 48;
    static constexpr int labelHeight = 39;
    static constexpr int verticalPadding = 2;
    static constexpr int symbolSize = 17;
    static constexpr int titleSize = 10;
    static constexpr int cornerRadius = 7;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    // The focus ring shows only when the keyboard brought the focus here.
    bool m_keyboardFocus = false;
    QString m_symbol;
    bool m_selected = false;
};

} // namespace brivane
