#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

namespace brivane {

// A plain text of the workspace's components: wrapped at word boundaries, with extra space
// between lines, optionally cut after a number of lines with an ellipsis. Never read as
// markup. Its height follows its width.
class WorkspaceText final : public QWidget
{
    Q_OBJECT

public:
    WorkspaceText(const QString &text, const QFont &font, const QColor &colour, QWidget *parent = nullptr);

    void setText(const QString &text);
    [[nodiscard]] QString text() const { return m_text; }
    void setColour(const QColor &colour);
    // Extra space between lines.
    void setLineSpacing(int spacing);
    // 0: no limit.
    void setMaximumLines(int lines);
    void setCentred(bool centred);
    // Lines are never wider than this, whatever the widget's width.
    void setMaximumTextWidth(int width);

    // The lines shown at a width, after cutting.
    [[nodiscard]] QStringList lines(int width) const;

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] int naturalWidth() const;
    void changed();

    QString m_text;
    QColor m_colour;
    int m_lineSpacing = 0;
    int m_maximumLines = 0;
    bool m_centred = false;
    int m_maximumTextWidth = QWIDGETSIZE_MAX;
};

} // namespace brivane
