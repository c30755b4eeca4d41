#pragma once

#include <QString>
#include <QWidget>

namespace brivane {

// A small chip for a tag or topic: brand-coloured 12-point text in a paper capsule with a
// line border.
class WorkspaceTag final : public QWidget
{
    Q_OBJECT

public:
    explicit WorkspaceTag(const QString &text, QWidget *parent = nullptr);

    [[nodiscard]] QString text() const { return m_text; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static constexpr int horizontalPadding = 10;
    static constexpr int verticalPadding = 5;

    QString m_text;
};

} // namespace brivane
