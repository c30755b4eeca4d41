#pragma once

#include "core/diagnostics/DebugTraceEntry.h"

#include <QHash>
#include <QPointer>
#include <QUuid>
#include <QWidget>

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace brivane {

class DebugEntryView;
class SessionModel;

// The content of the debug window: the session's trace of model requests and decision
// records, Minimal (the prompts sent) or Detailed (every record with its status, request
// body and raw response). It keeps only presentation state; its buttons act on the session.
class DebugPanelView : public QWidget
{
    Q_OBJECT

public:
    explicit DebugPanelView(SessionModel &model, QWidget *parent = nullptr);

    [[nodiscard]] bool detailed() const { return m_detailed; }
    void setDetailed(bool detailed);

    [[nodiscard]] QPushButton *clearButton() const { return m_clear; }
    [[nodiscard]] QPushButton *closeButton() const { return m_close; }
    [[nodiscard]] QAbstractButton *minimalButton() const;
    [[nodiscard]] QAbstractButton *detailedButton() const;
    [[nodiscard]] QLabel *modelLabel() const { return m_modelLine; }
    [[nodiscard]] QLabel *historyLabel() const { return m_history; }
    [[nodiscard]] QLabel *countLabel() const { return m_count; }
    [[nodiscard]] QLabel *summaryLabel() const { return m_summary; }
    [[nodiscard]] QLabel *emptyLabel() const { return m_empty; }
    // The rows shown, top to bottom.
    [[nodiscard]] QList<DebugEntryView *> rows() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    // The window moves by dragging its background.
    void mousePressEvent(QMouseEvent *event) override;

private:
    // The heading with Clear view and Close.
    [[nodiscard]] QHBoxLayout *buildHeader();
    [[nodiscard]] QWidget *buildDetailPicker();
    // The scrolled list the trace rows go into.
    void buildRowList();
    void refresh();
    void refreshRows(const QList<DebugTraceEntry> &visible);

    SessionModel &m_model;
    bool m_detailed = false;
    QPushButton *m_clear = nullptr;
    QPushButton *m_close = nullptr;
    QPushButton *m_minimal = nullptr;
    QPushButton *m_detailedButton = nullptr;
    QLabel *m_modelLine = nullptr;
    QLabel *m_history = nullptr;
    QLabel *m_count = nullptr;
    QLabel *m_summary = nullptr;
    QLabel *m_empty = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    // The rows by entry id; a row leaving the view is dropped, so it comes back collapsed.
    QHash<QUuid, QPointer<DebugEntryView>> m_rows;
    QList<QUuid> m_order;
};

} // namespace brivane
