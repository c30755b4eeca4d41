#pragma once

#include <QTextBrowser>

#include <memory>

namespace brivane {

class UrlOpener;

// Read-only, selectable text sized to its content. Markdown is read without HTML and no
// resource is ever loaded; a link opens, through the opener, only when its address as
// written passes the safe-link rule.
class InsightTextView : public QTextBrowser
{
    Q_OBJECT

public:
    explicit InsightTextView(std::shared_ptr<UrlOpener> opener, QWidget *parent = nullptr);

    void setMarkdownText(const QString &markdown);
    void setPlainTextContent(const QString &text);
    // Opens `href` when it may be opened; returns whether it did.
    bool activate(const QString &href);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QVariant loadResource(int type, const QUrl &name) override;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fit();

    std::shared_ptr<UrlOpener> m_opener;
};

} // namespace brivane
