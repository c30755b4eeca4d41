#pragma once

#include <QPointer>
#include <QWidget>

class QLineEdit;
class QVBoxLayout;

namespace brivane {

class ExploreBrowser;
class SharedArticle;
class SharedPack;
class UrlOpener;
class WorkspaceArticle;

// The Explore page: the bookshelf, the contents of the open pack or the reader of the open
// topic, drawn from the browser's state with the workspace kit. Every control calls an
// action of the browser; the page keeps no state of its own beyond the open article's
// reveal state and the editor-notes disclosure. Links open only through the https check.
class ExploreView final : public QWidget
{
    Q_OBJECT

public:
    // `opener` may be null; it and `browser` must outlive the view.
    ExploreView(ExploreBrowser *browser, UrlOpener *opener, QWidget *parent = nullptr);

    // Draws the current page now (it is otherwise redrawn once per turn of the event loop
    // after the state changed).
    void redraw();

    // The page being shown, the search field and the open article, for tests.
    [[nodiscard]] QWidget *page() const { return m_page; }
    [[nodiscard]] QLineEdit *searchField() const { return m_search; }
    [[nodiscard]] WorkspaceArticle *article() const { return m_article; }

Q_SIGNALS:
    // "Prepare my materials →".
    void prepareRequested();

private:
    void schedule();
    [[nodiscard]] QWidget *bookshelf();
    // The bookshelf's parts, top to bottom.
    void addShelfHeader(QVBoxLayout *layout);
    void addSectionButtons(QVBoxLayout *layout);
    void addShelfFilters(QVBoxLayout *layout);
    void addSearch(QWidget *page, QVBoxLayout *layout);
    void addPackGallery(QVBoxLayout *layout);
    [[nodiscard]] QWidget *contents(const SharedPack &pack);
    [[nodiscard]] QWidget *reader(const SharedArticle &raw, const SharedPack &pack);
    // The reader's parts, top to bottom; `topic` is the article in the reading language.
    void addTrail(QVBoxLayout *layout, const SharedArticle &topic, const SharedPack &pack);
    void addTopicHeading(QVBoxLayout *layout, const SharedArticle &topic, bool translated);
    void addArticle(QWidget *page, QVBoxLayout *layout, const SharedArticle &raw, const SharedArticle &topic,
        const QString &language);
    void addRelated(QVBoxLayout *layout, const SharedArticle &topic);
    void addReaderFooter(QVBoxLayout *layout, const SharedArticle &topic, const SharedPack &pack);
    [[nodiscard]] QWidget *tags(const SharedArticle &topic);
    [[nodiscard]] QWidget *languagePicker();
    void openLink(const QString &text);

    ExploreBrowser *m_browser;
    UrlOpener *m_opener;
    QVBoxLayout *m_column;
    QWidget *m_page = nullptr;
    QWidget *m_status = nullptr;
    QLineEdit *m_search;
    QPointer<WorkspaceArticle> m_article;
    QString m_articleIdentity;
    bool m_scheduled = false;
};

} // namespace brivane
