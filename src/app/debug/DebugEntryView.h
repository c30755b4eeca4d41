#pragma once

#include "app/debug/DebugPayloadView.h"
#include "core/diagnostics/DebugTraceEntry.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>

class QToolButton;
class QVBoxLayout;

namespace brivane {

// One trace record as a row that opens on click: its title and time, in Detailed its status
// line; opened, the detail text and the request and response payloads. Starts collapsed;
// the payload views are built only while the row is open.
class DebugEntryView : public QWidget
{
    Q_OBJECT

public:
    DebugEntryView(
        const DebugTraceEntry &entry, bool detailed, double fontSize, double backing, QWidget *parent = nullptr);

    void update(const DebugTraceEntry &entry, bool detailed, double fontSize, double backing);

    [[nodiscard]] const DebugTraceEntry &entry() const { return m_entry; }
    [[nodiscard]] bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);

    [[nodiscard]] QToolButton *toggle() const { return m_toggle; }
    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QLabel *statusLabel() const { return m_status; }
    // Present only while expanded.
    [[nodiscard]] QLabel *detailLabel() const { return m_detail; }
    [[nodiscard]] DebugPayloadView *requestView() const { return m_request; }
    [[nodiscard]] DebugPayloadView *responseView() const { return m_response; }
    [[nodiscard]] QLabel *waitingLabel() const { return m_waiting; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refreshLabel();
    void refreshContent();

    DebugTraceEntry m_entry;
    bool m_detailed = false;
    double m_fontSize = 12;
    double m_backing = 0;
    bool m_expanded = false;

    QToolButton *m_toggle = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_time = nullptr;
    QLabel *m_status = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_contentLayout = nullptr;
    QPointer<QLabel> m_detail;
    QPointer<DebugPayloadView> m_request;
    QPointer<DebugPayloadView> m_response;
    QPointer<QLabel> m_waiting;
};

} // namespace brivane
