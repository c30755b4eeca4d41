#pragma once

#include <QString>
#include <QWidget>

namespace brivane {

class WorkspaceText;

// The empty state of a list or search: a brand-coloured symbol, a title and a muted,
// centred subtitle on the soft tint inside a dashed border.
class WorkspaceEmpty final : public QWidget
{
    Q_OBJECT

public:
    // The symbol is the name of an icon of the desktop's icon theme, drawn in the brand
    // colour; a name the theme lacks shows a plain brand-coloured ring.
    static inline const QString defaultSymbol = QStringLiteral("dialog-information");

    WorkspaceEmpty(const QString &title, const QString &subtitle, QWidget *parent = nullptr);

    void setSymbol(const QString &symbol);
    [[nodiscard]] QString symbol() const { return m_symbol; }

    static constexpr int symbolSize = 28;
    static constexpr int subtitleWidth = 380;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    class Symbol;

    Symbol *m_symbolView;
    QString m_symbol = defaultSymbol;
};

} // namespace brivane
