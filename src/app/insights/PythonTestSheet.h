#pragma once

#include <QDialog>
#include <QPointer>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace brivane {

class InsightViewModel;

// The modal sheet that prepares one cloud Python test: question, code and checks, filled
// from what is on display when it opens. "Run tests" hands the texts to the session as
// they stand and closes, whether or not a run starts.
class PythonTestSheet : public QDialog
{
    Q_OBJECT

public:
    explicit PythonTestSheet(InsightViewModel *model, QWidget *parent = nullptr);

    [[nodiscard]] QLineEdit *questionField() const { return m_question; }
    [[nodiscard]] QPlainTextEdit *codeEditor() const { return m_code; }
    [[nodiscard]] QPlainTextEdit *checksEditor() const { return m_checks; }
    [[nodiscard]] QLabel *codeCounter() const { return m_counter; }
    [[nodiscard]] QPushButton *runButton() const { return m_run; }
    [[nodiscard]] QPushButton *cancelButton() const { return m_cancel; }

private:
    void prepare();
    void refresh();

    QPointer<InsightViewModel> m_model;
    QLineEdit *m_question = nullptr;
    QPlainTextEdit *m_code = nullptr;
    QPlainTextEdit *m_checks = nullptr;
    QLabel *m_counter = nullptr;
    QPushButton *m_run = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace brivane
