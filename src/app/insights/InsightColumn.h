#pragma once

#include "core/insights/InsightEntry.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace brivane {

class InsightCard;
class InsightViewModel;
class PythonTestSheet;
class UrlOpener;

// The insights column of the interview panel: request button, entry to the Python tests,
// the cards, the live draft and a footer with the status and Cancel.
class InsightColumn : public QWidget
{
    Q_OBJECT

public:
    InsightColumn(InsightViewModel *model, std::shared_ptr<UrlOpener> opener, QWidget *parent = nullptr);

    // The symbol beside the header's title.
    [[nodiscard]] QLabel *headerSymbol() const { return m_headerSymbol; }
    [[nodiscard]] QToolButton *requestButton() const { return m_request; }
    [[nodiscard]] QPushButton *pythonButton() const { return m_python; }
    [[nodiscard]] QPushButton *cancelButton() const { return m_cancel; }
    [[nodiscard]] QLabel *statusLabel() const { return m_status; }
    [[nodiscard]] QLabel *draftLabel() const { return m_draftText; }
    [[nodiscard]] QWidget *draftBlock() const { return m_draft; }
    [[nodiscard]] QList<InsightCard *> cards() const;
    // The sheet while it is shown.
    [[nodiscard]] PythonTestSheet *pythonSheet() const { return m_sheet; }

    // Shows the Python test sheet (non-blocking; it is window-modal).
    void openPythonSheet();

private:
    // The title and the request button.
    [[nodiscard]] QWidget *buildHeader();
    [[nodiscard]] QWidget *buildPythonRow();
    // The scrolled list the cards go into, ending with the live draft.
    void buildCardList();
    void buildDraft(QWidget *content);
    // The status and Cancel.
    [[nodiscard]] QWidget *buildFooter();
    void refreshButtons();
    void refreshCards();
    void refreshDraft();
    void refreshStatus();
    void refreshStyle();

    QPointer<InsightViewModel> m_model;
    std::shared_ptr<UrlOpener> m_opener;
    QLabel *m_headerSymbol = nullptr;
    QToolButton *m_request = nullptr;
    QPushButton *m_python = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_list = nullptr;
    QWidget *m_draft = nullptr;
    QLabel *m_draftText = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_cancel = nullptr;
    QPointer<PythonTestSheet> m_sheet;
    // The card widgets shown, each with the entry it shows and its background.
    struct Shown {
        InsightEntry entry;
        QWidget *frame = nullptr;
        InsightCard *card = nullptr;
    };
    QList<Shown> m_shown;
    double m_cardFontSize = 0;
};

} // namespace brivane
