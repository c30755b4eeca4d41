/*
 * Builds a caption beside a thin rounded track that is filled in green to the current level.
 * setLevel stores the level, renames the widget for assistive technology and repaints the track.
 * The nested Track asks its owning LevelView for fillWidth, which InterviewPanelPresentation
 * derives from the level, so the width rule lives in one place.
 */
#include "app/panel/LevelView.h"

#include "app/look/InterviewGlass.h"
#include "app/panel/InterviewPanelPresentation.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace brivane {

class LevelView::Track final : public QWidget
{
public:
    explicit Track(LevelView *meter)
        : QWidget(meter)
        , m_meter(meter)
    {
        // Fixed at the presentation's track width and 4 points high, so the layout never stretches
        // it.
        setFixedSize(int(InterviewPanelPresentation::levelTrackWidth), 4);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF whole(0, 0, InterviewPanelPresentation::levelTrackWidth, 4);
        QColor track = InterviewGlass::ink();
        track.setAlphaF(0.12f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(track);
        painter.drawRoundedRect(whole, 2, 2);
        const double fill = m_meter->fillWidth();
        // A zero or negative width draws only the empty track.
        if (fill <= 0)
            return;
        QColor green(Qt::green);
        green.setAlphaF(0.8f);
        painter.setBrush(green);
        // The fill starts at the left edge, with the same 2-point corners as the track behind it.
        painter.drawRoundedRect(QRectF(0, 0, fill, 4), 2, 2);
    }

private:
    LevelView *m_meter;
};

LevelView::LevelView(const QString &label, float level, QWidget *parent)
    : QWidget(parent)
    , m_label(label)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto *caption = new QLabel(label, this);
    caption->setTextFormat(Qt::PlainText);
    QPalette secondary = caption->palette();
    secondary.setColor(QPalette::WindowText, InterviewGlass::secondaryInk());
    caption->setPalette(secondary);
    row->addWidget(caption);
    // The track must exist before setLevel runs, because setLevel repaints it through m_track.
    m_track = new Track(this);
    row->addWidget(m_track, 0, Qt::AlignVCenter);
    setLevel(level);
}

void LevelView::setLevel(float level)
{
    m_level = level;
    // The name combines caption and level, so the caption, track and value are read as one
    // element.
    setAccessibleName(InterviewPanelPresentation::levelAccessibleName(m_label, level));
    m_track->update();
}

double LevelView::fillWidth() const
{
    return InterviewPanelPresentation::levelFill(m_level);
}

} // namespace brivane
