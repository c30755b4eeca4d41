#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace brivane {

class FileChooser;
class SessionModel;

// The "Advanced" section: the session's local measurements, context management, the latest
// recognised screen text, the session events and the export of the last session. It
// follows the running session live.
class DiagnosticsSettings final : public QWidget
{
    Q_OBJECT

public:
    // `chooser` asks where the export goes; it must outlive the section.
    DiagnosticsSettings(SessionModel &model, FileChooser &chooser, QWidget *parent = nullptr);

    [[nodiscard]] QLabel *measurements() const { return m_measurements; }
    [[nodiscard]] QLabel *counts() const { return m_counts; }
    [[nodiscard]] QLabel *contextStatus() const { return m_contextStatus; }
    [[nodiscard]] QLabel *contextUsage() const { return m_contextUsage; }
    [[nodiscard]] QLabel *latestScreen() const { return m_latestScreen; }
    [[nodiscard]] QStringList eventLines() const;
    [[nodiscard]] QPushButton *exportButton() const { return m_export; }

private:
    void render();
    void renderEvents();
    void exportSession();

    SessionModel &m_model;
    FileChooser &m_chooser;
    QLabel *m_measurements = nullptr;
    QLabel *m_counts = nullptr;
    QLabel *m_contextStatus = nullptr;
    QLabel *m_contextUsage = nullptr;
    QLabel *m_latestScreen = nullptr;
    QWidget *m_events = nullptr;
    QVBoxLayout *m_eventLayout = nullptr;
    QList<QLabel *> m_eventLabels;
    QPushButton *m_export = nullptr;
};

} // namespace brivane
