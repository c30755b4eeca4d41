/*
 * A fixed-width modal dialog where the user reviews a question, Python code and optional checks
 * before asking the session for one test run. The constructor builds the fields and wires every
 * edit, plus the model's running, session and settings signals, to refresh. It then calls prepare
 * to fill the fields from the model, and refresh to set the counter and the run button. refresh
 * passes the current texts and session state to cannotRunPythonTests and enables Run only when
 * that returns false. The model is held in a QPointer; once it is gone, the gate keeps its
 * defaults, under which Run stays disabled.
 */
#include "app/insights/PythonTestSheet.h"

#include "app/insights/InsightViewModel.h"
#include "app/insights/PythonTestText.h"
#include "app/look/InterviewGlass.h"
#include "app/look/ResizedFont.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <limits>

namespace brivane {

namespace {

QLabel *plain(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QLabel *secondaryCaption(const QString &text, QWidget *parent)
{
    QLabel *label = plain(text, parent);
    QFont font = label->font();
    font = resizedFont(font, -2);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, InterviewGlass::secondaryInk());
    label->setPalette(palette);
    return label;
}

// Editors use the fixed-width system font and a border in secondary ink at quarter opacity,
// written as ARGB hex so the stylesheet keeps the alpha.
QPlainTextEdit *editor(QWidget *parent)
{
    auto *edit = new QPlainTextEdit(parent);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(12);
    edit->setFont(font);
    QColor border = InterviewGlass::secondaryInk();
    border.setAlphaF(0.25);
    edit->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid %1; }").arg(border.name(QColor::HexArgb)));
    return edit;
}

} // namespace

PythonTestSheet::PythonTestSheet(InsightViewModel *model, QWidget *parent)
    : QDialog(parent)
    , m_model(model)
{
    setModal(true);
    setWindowTitle(QStringLiteral("Run Python tests"));
    setFixedWidth(600);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    QLabel *title = plain(QStringLiteral("Run Python tests"), this);
    QFont titleFont = title->font();
    titleFont = resizedFont(titleFont, 6);
    title->setFont(titleFont);
    layout->addWidget(title);
    layout->addWidget(secondaryCaption(QStringLiteral("Review the code to test. Only this question, code and checks are "
                                                      "sent to an OpenAI Python sandbox. Uses your Insights allowance "
                                                      "and paid tool usage."),
        this));
    layout->addWidget(plain(QStringLiteral("Question / expected behavior"), this));
    m_question = new QLineEdit(this);
    m_question->setPlaceholderText(QStringLiteral("What should this code do?"));
    m_question->setMaxLength(std::numeric_limits<int>::max()); // the limit acts only through the run button
    layout->addWidget(m_question);
    m_counter = plain(QString(), this);
    layout->addWidget(m_counter);
    m_code = editor(this);
    m_code->setMinimumHeight(180);
    layout->addWidget(m_code);
    layout->addWidget(plain(QStringLiteral("Checks or expected examples (optional)"), this));
    m_checks = editor(this);
    m_checks->setFixedHeight(70);
    layout->addWidget(m_checks);
    layout->addWidget(secondaryCaption(QStringLiteral("One test run, no automatic repair. Passing tests does not prove "
                                                      "the solution correct for every input."),
        this));
    auto *buttons = new QHBoxLayout;
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_run = new QPushButton(QStringLiteral("Run tests"), this);
    m_run->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    buttons->addWidget(m_run);
    layout->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Run passes the texts as they stand and always accepts the dialog, whether or not the model
    // starts a run or still exists.
    connect(m_run, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->requestPythonTests(m_code->toPlainText(), m_checks->toPlainText(), m_question->text());
        accept();
    });
    connect(m_question, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(m_code, &QPlainTextEdit::textChanged, this, [this] { refresh(); });
    connect(m_checks, &QPlainTextEdit::textChanged, this, [this] { refresh(); });
    if (m_model) {
        connect(m_model, &InsightViewModel::runningChanged, this, [this] { refresh(); });
        connect(m_model, &InsightViewModel::sessionStateChanged, this, [this] { refresh(); });
        connect(m_model, &InsightViewModel::settingsChanged, this, [this] { refresh(); });
    }
    // The signal connections already exist, so the text set by prepare triggers refresh as well.
    // The explicit refresh then covers the case where prepare changes nothing.
    prepare();
    refresh();
}

void PythonTestSheet::prepare()
{
    if (!m_model)
        return;
    // The question always takes the tracked question. The code editor is filled only when some
    // candidate holds a Python block; otherwise it stays empty.
    m_question->setText(m_model->questionText());
    if (auto code = prefillPythonCode(m_model->entries(), m_model->prompts()))
        m_code->setPlainText(*code);
}

void PythonTestSheet::refresh()
{
    const QString code = m_code->toPlainText();
    m_counter->setText(pythonCodeCounter(code));
    PythonTestGate gate;
    gate.code = code;
    gate.checks = m_checks->toPlainText();
    gate.question = m_question->text();
    if (m_model) {
        gate.running = m_model->running();
        gate.active = m_model->active();
        gate.paused = m_model->paused();
        // Only the insight mode is read from the settings, to block runs when insights are off.
        gate.mode = m_model->settings().insightMode();
    }
    m_run->setEnabled(!cannotRunPythonTests(gate));
}

} // namespace brivane
