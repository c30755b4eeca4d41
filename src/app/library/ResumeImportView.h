#pragma once

#include "app/library/ResumeImportState.h"
#include "core/async/CancelToken.h"
#include "core/library/ResumeDocument.h"
#include "core/model/KnowledgeItem.h"

#include <QDialog>
#include <QFuture>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace brivane {

class FileChooser;

// The sheet that turns a resume file into a knowledge item: choose a file, read it away
// from the GUI thread, review and edit the text, save. Saving hands one new item of kind
// "resume" to `onSave` and closes; the sheet itself stores nothing.
class ResumeImportView final : public QDialog
{
    Q_OBJECT

public:
    using SaveAction = std::function<void(const KnowledgeItem &)>;
    using IdSource = std::function<QUuid()>;

    static constexpr int sheetWidth = 660;
    static constexpr int sheetHeight = 650;
    static inline const QStringList extensions {QStringLiteral("pdf"), QStringLiteral("docx"), QStringLiteral("txt"),
        QStringLiteral("md"), QStringLiteral("markdown")};

    ResumeImportView(FileChooser *chooser, std::shared_ptr<const PdfEngine> pdf, SaveAction onSave,
        QWidget *parent = nullptr, IdSource newId = &QUuid::createUuid);
    // Stops a running reading without waiting for it.
    ~ResumeImportView() override;

    [[nodiscard]] const ResumeImportState &state() const { return m_state; }
    // The running reading, for tests.
    [[nodiscard]] QFuture<std::expected<ImportedResume, ResumeReadError>> extraction() const { return m_extraction; }

public Q_SLOTS:
    void chooseFile();
    void done(int result) override;

private:
    // The parts of the sheet, top to bottom.
    QScrollArea *buildScroll();
    void buildChooseRow(QVBoxLayout *column);
    void buildReview(QVBoxLayout *column);
    void buildButtons(QVBoxLayout *layout);

    void apply(const QUuid &request, const std::expected<ImportedResume, ResumeReadError> &outcome, bool cancelled);
    void stopReading();
    void save();
    void refresh();

    FileChooser *m_chooser;
    std::shared_ptr<const PdfEngine> m_pdf;
    SaveAction m_onSave;
    IdSource m_newId;
    ResumeImportState m_state;
    QFuture<std::expected<ImportedResume, ResumeReadError>> m_extraction;
    CancelToken m_cancel;

    QScrollArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    QPushButton *m_choose = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_reading = nullptr;
    QLabel *m_error = nullptr;
    QWidget *m_review = nullptr;
    QLineEdit *m_title = nullptr;
    QLabel *m_warning = nullptr;
    QPlainTextEdit *m_text = nullptr;
    QLabel *m_counter = nullptr;
    QPushButton *m_save = nullptr;
};

} // namespace brivane
