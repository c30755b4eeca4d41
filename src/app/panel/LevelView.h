#pragma once

#include <QWidget>

class QLabel;

namespace brivane {

// The small input-level meter of the panel's footer: a caption and a 32 × 4 point track
// filled to the level (0 to 1). Read by assistive technology as one element.
class LevelView final : public QWidget
{
    Q_OBJECT

public:
    LevelView(const QString &label, float level = 0, QWidget *parent = nullptr);

    void setLevel(float level);
    [[nodiscard]] float level() const { return m_level; }
    [[nodiscard]] QString label() const { return m_label; }
    // The fill width in points.
    [[nodiscard]] double fillWidth() const;

private:
    class Track;

    QString m_label;
    float m_level = 0;
    QWidget *m_track = nullptr;
};

} // namespace brivane
