#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QAbstractButton;
class QTextBrowser;

namespace brivane {

class UrlOpener;

// A study article as workspace text: headings, paragraphs, list and quote lines, fenced code
// with its comments coloured, and tables. The part from the analysis heading on stays
// hidden until the reader presses "Reveal analysis & reference approach". The source is
// outside text: it is never read as HTML, and a link opens only when its written target
// passes the https check. A new topic or reading language takes a new article, so the
// analysis starts hidden again.
class WorkspaceArticle final : public QWidget
{
    Q_OBJECT

public:
    // `opener` may be null (links are then shown but open nothing); it must outlive the view.
    WorkspaceArticle(const QString &markdown, UrlOpener *opener, QWidget *parent = nullptr);

    [[nodiscard]] QString markdown() const { return m_markdown; }
    [[nodiscard]] bool revealed() const { return m_revealed; }
    void setRevealed(bool revealed);

    // The body before the analysis; the analysis view is absent when there is no analysis.
    [[nodiscard]] QTextBrowser *body() const { return m_body; }
    [[nodiscard]] QTextBrowser *analysis() const { return m_analysis; }
    [[nodiscard]] QAbstractButton *revealButton() const { return m_reveal; }

    // Opens the written target of a link of the article when it is safe; false otherwise.
    bool activateLink(const QString &target);

Q_SIGNALS:
    void revealedChanged(bool revealed);

private:
    [[nodiscard]] QTextBrowser *textView(const QString &markdown);

    QString m_markdown;
    UrlOpener *m_opener;
    bool m_revealed = false;
    QTextBrowser *m_body = nullptr;
    QTextBrowser *m_analysis = nullptr;
    QAbstractButton *m_reveal = nullptr;
    QWidget *m_box = nullptr;
};

} // namespace brivane
