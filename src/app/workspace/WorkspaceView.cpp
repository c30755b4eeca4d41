/*
 * Builds the main window's content and keeps it in step with the account and the session model. A
 * stacked layout switches between the sign-in page and the workspace: a fixed sidebar, a column of
 * banners and a scrolling page area that holds one page widget at a time. Account and model
 * signals lead to update methods that reread the current state, so repeated signals are harmless.
 * Page changes go through setPage, which drops pending store work, rebuilds the page, refreshes
 * the sidebar, scrolls to the top and restarts the preparation task. That task is keyed by user,
 * page and active flag, and it is cancelled whenever the key changes or the workspace leaves the
 * screen.
 */
#include "app/workspace/WorkspaceView.h"

#include "app/account/CloudAccount.h"
#include "app/kit/PlainLabel.h"
#include "app/kit/WorkspaceButtonStyle.h"
#include "app/kit/WorkspaceStyle.h"
#include "app/look/Brand.h"
#include "app/look/SymbolIcon.h"
#include "app/preparation/PreparationStore.h"
#include "app/session/SessionModel.h"
#include "app/workspace/WheelGuard.h"
#include "app/workspace/WorkspacePages.h"
#include "app/workspace/WorkspaceState.h"
#include "core/foundation/BuildConfig.h"
#include "core/foundation/Uuid.h"
#include "core/preparation/PreparationAction.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace brivane {

namespace {

// Sizes in pixels. The sidebar has a fixed width, the page column is capped at pageWidth, and the
// workspace row never shrinks below 920 by 660.
constexpr int sidebarWidth = 220;
constexpr int pageWidth = 1090;
constexpr int rowMinimumWidth = 920;
constexpr int rowMinimumHeight = 660;
// Background alpha for the accent banners (reports, setup) and for the warning banners (error,
// permission). Each is passed to WorkspaceStyle::css together with the banner colour.
constexpr double bannerOpacity = 0.08;
constexpr double warningOpacity = 0.12;

// Warning colour shared by the error and permission banners and by the error banner's symbol.
QColor orange()
{
    return QColor(255, 149, 0);
}

// Sets the colour through a style sheet with a transparent background, so the banner or sidebar
// behind the label shows through.
QLabel *label(const QString &text, QWidget *parent, const QFont &font, const QColor &colour, bool wrap = false)
{
    QLabel *shown = plainLabel(text, parent, wrap);
    shown->setFont(font);
    shown->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(WorkspaceStyle::css(colour)));
    return shown;
}

// A banner's symbol, in the colour of its text.
QLabel *symbol(const QString &name, const QColor &colour, QWidget *parent)
{
    // The symbol name doubles as the accessible name, because the label has a pixmap and no text.
    auto *shown = new QLabel(parent);
    shown->setPixmap(tintedSymbol(name, 16, colour));
    shown->setAccessibleName(name);
    shown->setStyleSheet(QStringLiteral("background: transparent;"));
    return shown;
}

// The style sheet uses the "#banner" ID selector, so the tint applies to this frame only and not
// to the labels and buttons inside it.
QFrame *banner(QWidget *parent, const QColor &colour, double opacity)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("banner"));
    frame->setStyleSheet(
        QStringLiteral("#banner { background: %1; border: none; }").arg(WorkspaceStyle::css(colour, opacity)));
    return frame;
}

QPushButton *bannerButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    WorkspaceButtonStyle {}.apply(button);
    return button;
}

} // namespace

// Members initialise in declaration order, so m_services already holds its defaults when the store
// is built from m_services.preparation. The store's parent is the view, so it dies with it.
WorkspaceView::WorkspaceView(
    SessionModel &model, const QString &initialPage, WorkspaceServices services, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_account(model.account())
    , m_services(services.withDefaults())
    , m_preparation(new PreparationStore(m_services.preparation, this))
{
    WheelGuard::install();
    const WorkspaceState::Start start = WorkspaceState::start(initialPage);
    m_page = start.page;
    m_settingsSection = start.settingsSection;
    // Baselines for userMaybeChanged, activeChanged and knowledgeCountChanged, which act only when
    // the value really differs from these.
    m_shownUser = userId();
    m_shownActive = m_model.active();
    m_knowledgeCount = m_model.knowledge().size();

    // Runs before any child exists, so every widget built below inherits the palette and the
    // 14-point font.
    applyLook();
    // The gate holds the sign-in page first and the workspace second. buildWorkspace sets
    // m_workspace, which updateGate later selects.
    m_gate = new QStackedLayout(this);
    m_signIn = makeSignInPage(m_model, *m_preparation, m_services, navigation(), this);
    m_gate->addWidget(m_signIn);
    m_gate->addWidget(buildWorkspace());
    // Connections come after every banner and label exists, because the slots write to them.
    connectSources();

    // Initial sync. updateGate runs last because, once the account can reach the workspace, it
    // starts the preparation task, which needs m_page and the page widget in place.
    rebuildPage();
    updateSidebar();
    updateBanners();
    updateGate();
}

// A fixed light look, whatever the system's appearance.
void WorkspaceView::applyLook()
{
    // Without auto-fill the Window colour would not be painted behind the children.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, WorkspaceStyle::paper());
    palette.setColor(QPalette::WindowText, WorkspaceStyle::ink());
    palette.setColor(QPalette::Base, WorkspaceStyle::white());
    palette.setColor(QPalette::Text, WorkspaceStyle::ink());
    palette.setColor(QPalette::ButtonText, WorkspaceStyle::ink());
    palette.setColor(QPalette::Highlight, WorkspaceStyle::accent());
    palette.setColor(QPalette::Link, WorkspaceStyle::accent());
    setPalette(palette);
    setFont(WorkspaceStyle::font(14));
}

// The sidebar, a divider and the column of the banners above the page area. Sets
// m_workspace first: the sections take it as their parent.
QWidget *WorkspaceView::buildWorkspace()
{
    m_workspace = new QWidget(this);
    m_workspace->setMinimumSize(rowMinimumWidth, rowMinimumHeight);
    auto *row = new QHBoxLayout(m_workspace);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(buildSidebar());
    auto *divider = new QFrame(m_workspace);
    divider->setFixedWidth(1);
    divider->setStyleSheet(
        QStringLiteral("background: %1; border: none;").arg(WorkspaceStyle::css(WorkspaceStyle::line())));
    row->addWidget(divider);

    auto *column = new QWidget(m_workspace);
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    columnLayout->addWidget(buildBanners());
    // Stretch 1 gives the page area all remaining height; the banners take only the height of
    // those that are visible.
    columnLayout->addWidget(buildPageArea(column), 1);
    row->addWidget(column, 1);
    return m_workspace;
}

// The scrolling area whose column of at most the page width holds the page.
QScrollArea *WorkspaceView::buildPageArea(QWidget *column)
{
    m_scroll = new QScrollArea(column);
    // A resizable widget follows the viewport's width, so the page column can widen up to
    // pageWidth.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // With the scroll bar always shown, the viewport keeps the same width whether or not the page
    // is taller than the view.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Created without a parent; setWidget below reparents it into the scroll area.
    auto *area = new QWidget;
    auto *areaRow = new QHBoxLayout(area);
    areaRow->setContentsMargins(0, 0, 0, 0);
    auto *pageColumn = new QWidget(area);
    pageColumn->setMaximumWidth(pageWidth);
    m_pageColumn = new QVBoxLayout(pageColumn);
    m_pageColumn->setContentsMargins(40, 42, 40, 42);
    m_pageColumn->setSpacing(22);
    // rebuildPage inserts each page at index 0, above this stretch, so a short page sits at the
    // top and the spare height goes below it.
    m_pageColumn->addStretch(1);
    // The column is capped at pageWidth, so the leftover width goes to the trailing stretch. For a
    // 1400-pixel viewport the column gets 1090 pixels and 310 are left empty at the right.
    areaRow->addWidget(pageColumn, 1);
    areaRow->addStretch(0);
    m_scroll->setWidget(area);
    return m_scroll;
}

void WorkspaceView::connectSources()
{
    // Each account or model signal leads to the method that rereads what it depends on. Signed-in,
    // login and restore state decide the gate; replica, busy, progress, error and permission text
    // decide the banners.
    connect(&m_account, &CloudAccount::userChanged, this, &WorkspaceView::userMaybeChanged);
    connect(&m_account, &CloudAccount::requiresLoginChanged, this, &WorkspaceView::updateGate);
    connect(&m_account, &CloudAccount::restoringSessionChanged, this, &WorkspaceView::updateGate);
    connect(&m_account, &CloudAccount::replicaChanged, this, &WorkspaceView::updateBanners);
    connect(&m_account, &CloudAccount::lastSyncChanged, this, &WorkspaceView::lastSyncChanged);
    connect(&m_model, &SessionModel::activeChanged, this, &WorkspaceView::activeChanged);
    connect(&m_model, &SessionModel::busyChanged, this, &WorkspaceView::updateBanners);
    connect(&m_model, &SessionModel::setupProgressChanged, this, &WorkspaceView::updateBanners);
    connect(&m_model, &SessionModel::errorMessageChanged, this, &WorkspaceView::updateBanners);
    connect(&m_model, &SessionModel::screenPermissionHelpChanged, this, &WorkspaceView::updateBanners);
    connect(&m_model, &SessionModel::knowledgeChanged, this, &WorkspaceView::knowledgeCountChanged);
}

WorkspaceView::~WorkspaceView()
{
    // Stops the current preparation load. Loads started from lastSyncChanged carry their own token
    // and are not stopped here.
    m_preparationCancel.cancel();
}

std::optional<QUuid> WorkspaceView::userId() const
{
    if (!m_account.user())
        return std::nullopt;
    return m_account.user()->id;
}

WorkspaceNavigation WorkspaceView::navigation()
{
    // Every callback captures a QPointer and checks it, so a page that keeps its navigation after
    // the view is gone gets no-ops: an empty selection and an empty settings section.
    const QPointer<WorkspaceView> self(this);
    WorkspaceNavigation navigation;
    navigation.showPage = [self](const QString &page) {
        if (self)
            self->setPage(page);
    };
    navigation.scrollToTop = [self] {
        if (self)
            self->scrollToTop();
    };
    navigation.selectedKnowledge
        = [self]() -> std::optional<QUuid> { return self ? self->m_selectedKnowledge : std::nullopt; };
    navigation.selectKnowledge = [self](const std::optional<QUuid> &id) {
        if (self)
            self->setSelectedKnowledge(id);
    };
    navigation.followSelectedKnowledge
        = [self](QObject *context, std::function<void(const std::optional<QUuid> &)> follow) {
              // The connection uses context, so it ends when that object is destroyed, even if the
              // view lives on.
              if (self)
                  connect(self.data(), &WorkspaceView::selectedKnowledgeChanged, context, std::move(follow));
          };
    navigation.settingsSection = [self] { return self ? self->m_settingsSection : QString(); };
    navigation.showSettingsSection = [self](const QString &section) {
        if (self)
            self->setSettingsSection(section);
    };
    navigation.prepareCompanyGuide = [self] {
        if (self)
            self->prepareCompanyGuide();
    };
    navigation.openMaterial = [self](const QString &id) {
        if (self)
            self->openMaterial(id);
    };
    // The selection is cleared before the page change, so followers on the current page see the
    // empty selection before the Knowledge page is built.
    navigation.reviewKnowledge = [self] {
        if (!self)
            return;
        self->setSelectedKnowledge(std::nullopt);
        self->setPage(WorkspaceState::knowledge);
    };
    return navigation;
}

QWidget *WorkspaceView::buildSidebar()
{
    // Takes m_workspace as its parent, which is why buildWorkspace sets that member before calling
    // it.
    auto *sidebar = new QFrame(m_workspace);
    sidebar->setObjectName(QStringLiteral("sidebar"));
    sidebar->setFixedWidth(sidebarWidth);
    sidebar->setStyleSheet(QStringLiteral("#sidebar { background: %1; border: none; }")
                               .arg(WorkspaceStyle::css(WorkspaceStyle::sidebar())));
    auto *layout = new QVBoxLayout(sidebar);
    layout->setContentsMargins(22, 28, 22, 28);
    layout->setSpacing(7);

    auto *brand = new QHBoxLayout;
    brand->setSpacing(9);
    brand->addWidget(new BrandMark(25, sidebar));
    QFont wordmark = WorkspaceStyle::font(24, QFont::Bold, -1);
    // A rounded face; Quicksand ships with the app's packages.
    wordmark.setFamilies({QStringLiteral("Quicksand"), QStringLiteral("Nunito"), wordmark.family()});
    brand->addWidget(label(QStringLiteral("brivane"), sidebar, wordmark, WorkspaceStyle::ink()));
    QLabel *beta
        = label(QStringLiteral("BETA"), sidebar, WorkspaceStyle::font(8, QFont::DemiBold, 1), WorkspaceStyle::ink());
    beta->setStyleSheet(
        QStringLiteral("color: %1; border: 1px solid %2; border-radius: 3px; padding: 3px;")
            .arg(WorkspaceStyle::css(WorkspaceStyle::ink()), WorkspaceStyle::css(WorkspaceStyle::line())));
    brand->addWidget(beta);
    brand->addStretch(1);
    layout->addLayout(brand);
    layout->addSpacing(32);

    // A button's text is its page title. setPage receives it, and updateSidebar and navigationItem
    // match on it, so titles must equal the WorkspaceState page names.
    const auto item = [&](const QString &title) {
        auto *button = new QPushButton(title, sidebar);
        button->setIconSize(QSize(16, 16));
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setAccessibleName(title);
        connect(button, &QPushButton::clicked, this, [this, title] {
            setPage(title);
            // Clicking a checkable button toggles it, and setPage returns early for the current
            // page. Calling updateSidebar here re-checks an item that was clicked while already
            // selected.
            updateSidebar();
        });
        m_items.append(button);
        layout->addWidget(button);
    };
    for (const QString &title : WorkspaceState::sidebarPages)
        item(title);
    // The stretch pushes the Settings item and the footer to the bottom of the sidebar.
    layout->addStretch(1);
    item(WorkspaceState::settings);
    m_footer = label(WorkspaceState::footer(BuildConfig::version()), sidebar, WorkspaceStyle::font(11),
        WorkspaceStyle::muted(), true);
    layout->addWidget(m_footer);
    return sidebar;
}

QWidget *WorkspaceView::buildBanners()
{
    auto *banners = new QWidget(m_workspace);
    auto *layout = new QVBoxLayout(banners);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Banners stack from top to bottom in this order; each one shows or hides on its own in
    // updateBanners.
    layout->addWidget(buildReportsBanner(banners));
    layout->addWidget(buildSetupBanner(banners));
    layout->addWidget(buildErrorBanner(banners));
    layout->addWidget(buildPermissionBanner(banners));
    return banners;
}

// Reports ready.
QWidget *WorkspaceView::buildReportsBanner(QWidget *banners)
{
    m_reports = banner(banners, WorkspaceStyle::accent(), bannerOpacity);
    auto *reports = new QHBoxLayout(m_reports);
    reports->setContentsMargins(14, 14, 14, 14);
    reports->addWidget(symbol(QStringLiteral("checkmark.circle"), WorkspaceStyle::accent(), m_reports));
    m_reportsText = label({}, m_reports, WorkspaceStyle::font(14), WorkspaceStyle::ink());
    reports->addWidget(m_reportsText);
    reports->addStretch(1);
    m_viewInHistory = bannerButton(WorkspaceState::viewInHistory, m_reports);
    reports->addWidget(m_viewInHistory);
    connect(m_viewInHistory, &QPushButton::clicked, this, [this] { setPage(WorkspaceState::history); });
    return m_reports;
}

// Setup progress.
QWidget *WorkspaceView::buildSetupBanner(QWidget *banners)
{
    m_setup = banner(banners, WorkspaceStyle::accent(), bannerOpacity);
    auto *setup = new QHBoxLayout(m_setup);
    setup->setContentsMargins(16, 16, 16, 16);
    setup->setSpacing(12);
    auto *spinner = new QProgressBar(m_setup);
    // A range of 0 to 0 turns the progress bar into an indeterminate busy indicator.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedWidth(40);
    setup->addWidget(spinner);
    auto *setupColumn = new QVBoxLayout;
    setupColumn->setSpacing(4);
    m_setupText = label({}, m_setup, WorkspaceStyle::font(14, QFont::Medium), WorkspaceStyle::ink(), true);
    setupColumn->addWidget(m_setupText);
    setupColumn->addWidget(
        label(WorkspaceState::setupNote, m_setup, WorkspaceStyle::font(11), WorkspaceStyle::muted(), true));
    setup->addLayout(setupColumn, 1);
    QPushButton *cancel = bannerButton(WorkspaceState::cancel, m_setup);
    setup->addWidget(cancel);
    connect(cancel, &QPushButton::clicked, this, [this] { m_model.cancelSetup(); });
    return m_setup;
}

// Error.
QWidget *WorkspaceView::buildErrorBanner(QWidget *banners)
{
    m_error = banner(banners, orange(), warningOpacity);
    auto *error = new QHBoxLayout(m_error);
    error->setContentsMargins(14, 14, 14, 14);
    error->addWidget(symbol(QStringLiteral("exclamationmark.circle"), orange(), m_error), 0, Qt::AlignTop);
    m_errorText = label({}, m_error, WorkspaceStyle::font(13), WorkspaceStyle::ink(), true);
    // Selectable text lets the user copy the error message.
    m_errorText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    error->addWidget(m_errorText, 1, Qt::AlignTop);
    m_dismiss = bannerButton(WorkspaceState::dismiss, m_error);
    error->addWidget(m_dismiss, 0, Qt::AlignTop);
    // Clears the model's message. Whether the banner then hides is decided by updateBanners
    // through WorkspaceState::showsError.
    connect(m_dismiss, &QPushButton::clicked, this, [this] { m_model.setErrorMessage(QString()); });
    return m_error;
}

// Screen permission.
QWidget *WorkspaceView::buildPermissionBanner(QWidget *banners)
{
    m_permission = banner(banners, orange(), warningOpacity);
    auto *permission = new QVBoxLayout(m_permission);
    permission->setContentsMargins(16, 16, 16, 16);
    permission->setSpacing(10);
    auto *permissionTitle = new QHBoxLayout;
    permissionTitle->addWidget(symbol(QStringLiteral("lock.shield"), WorkspaceStyle::ink(), m_permission));
    permissionTitle->addWidget(label(
        WorkspaceState::permissionTitle, m_permission, WorkspaceStyle::font(13, QFont::Medium), WorkspaceStyle::ink()));
    permissionTitle->addStretch(1);
    permission->addLayout(permissionTitle);
    m_permissionText = label({}, m_permission, WorkspaceStyle::font(13), WorkspaceStyle::ink(), true);
    m_permissionText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    permission->addWidget(m_permissionText);
    auto *buttons = new QHBoxLayout;
    QPushButton *settings = bannerButton(WorkspaceState::openSystemSettings, m_permission);
    QPushButton *check = bannerButton(WorkspaceState::checkAccess, m_permission);
    QPushButton *quit = bannerButton(WorkspaceState::quitApp, m_permission);
    QPushButton *repair = bannerButton(WorkspaceState::repairScreenAccess, m_permission);
    // The order matters: updateBanners reaches the settings button as first().
    m_permissionButtons = {settings, check, quit, repair};
    for (QPushButton *button : std::as_const(m_permissionButtons))
        buttons->addWidget(button);
    buttons->addStretch(1);
    permission->addLayout(buttons);
    permission->addWidget(
        label(WorkspaceState::repairNote, m_permission, WorkspaceStyle::font(11), WorkspaceStyle::muted(), true));
    connect(settings, &QPushButton::clicked, this, [this] { m_model.openScreenPermissionSettings(); });
    connect(check, &QPushButton::clicked, this, [this] { m_model.refreshSources(); });
    // A signal-to-signal connection: a click re-emits quitRequested.
    connect(quit, &QPushButton::clicked, this, &WorkspaceView::quitRequested);
    connect(repair, &QPushButton::clicked, this, [this] { m_model.repairScreenPermission(); });
    return m_permission;
}

bool WorkspaceView::showsSignIn() const
{
    return m_gate->currentWidget() == m_signIn;
}

QPushButton *WorkspaceView::navigationItem(const QString &title) const
{
    for (QPushButton *item : m_items) {
        if (item->text() == title)
            return item;
    }
    return nullptr;
}

QWidget *WorkspaceView::reportsBanner() const
{
    // isVisibleTo(m_workspace) reflects the banner's own state even while the sign-in page covers
    // the workspace or the window is hidden.
    return m_reports->isVisibleTo(m_workspace) ? m_reports : nullptr;
}

QWidget *WorkspaceView::setupBanner() const
{
    return m_setup->isVisibleTo(m_workspace) ? m_setup : nullptr;
}

QWidget *WorkspaceView::errorBanner() const
{
    return m_error->isVisibleTo(m_workspace) ? m_error : nullptr;
}

QWidget *WorkspaceView::permissionBanner() const
{
    return m_permission->isVisibleTo(m_workspace) ? m_permission : nullptr;
}

void WorkspaceView::updateGate()
{
    const bool open = m_account.canAccessWorkspace();
    m_gate->setCurrentWidget(open ? m_workspace : m_signIn);
    // Only transitions act. Clearing the key makes restartPreparationTask start a fresh load even
    // if the key equals the one in use before the workspace was hidden.
    if (open && !m_workspaceShown) {
        // The page area came on screen: its preparation task runs.
        m_workspaceShown = true;
        m_preparationKey.clear();
        restartPreparationTask();
    } else if (!open && m_workspaceShown) {
        m_workspaceShown = false;
        // The key is kept until the next show, which clears it.
        m_preparationCancel.cancel();
    }
}

void WorkspaceView::updateSidebar()
{
    for (QPushButton *item : std::as_const(m_items)) {
        // An item is selected only when its text equals m_page exactly. If m_page names no sidebar
        // item, every item is left unchecked.
        const bool selected = item->text() == m_page;
        item->setChecked(selected);
        const QColor colour = selected ? WorkspaceStyle::accent() : WorkspaceStyle::ink();
        item->setIcon(QIcon(tintedSymbol(WorkspaceState::sidebarSymbol(item->text()), 16, colour)));
        item->setFont(WorkspaceStyle::font(14, selected ? QFont::DemiBold : QFont::Normal));
        item->setStyleSheet(
            QStringLiteral("QPushButton { text-align: left; padding: 10px; border: none; border-radius: 8px; "
                           "color: %1; background: %2; }")
                .arg(WorkspaceStyle::css(selected ? WorkspaceStyle::accent() : WorkspaceStyle::ink()),
                    selected ? WorkspaceStyle::css(WorkspaceStyle::selected()) : QStringLiteral("transparent")));
    }
}

void WorkspaceView::updateBanners()
{
    const bool active = m_model.active();
    const bool busy = m_model.busy();
    // The unread count drives both whether the reports banner shows and its text.
    const qint64 unread = m_account.unreadReviews();
    m_reports->setVisible(WorkspaceState::showsReports(active, busy, unread));
    m_reportsText->setText(WorkspaceState::reportsText(unread));
    m_setup->setVisible(WorkspaceState::showsSetup(busy, m_model.setupProgress()));
    m_setupText->setText(m_model.setupProgress());
    m_error->setVisible(WorkspaceState::showsError(m_model.errorMessage(), m_model.screenPermissionHelp()));
    m_errorText->setText(m_model.errorMessage());
    m_permission->setVisible(WorkspaceState::showsPermission(m_model.screenPermissionHelp()));
    m_permissionText->setText(m_model.screenPermissionHelp());
    // Permission actions are disabled while the model is busy or active.
    for (QPushButton *button : std::as_const(m_permissionButtons))
        button->setEnabled(!busy && !active);
    // This system has no settings pane for screen-recording access.
    m_permissionButtons.first()->setEnabled(false);
    // Disabling the scroll area blocks input to the whole page while the model is busy.
    m_scroll->setEnabled(!busy);
}

void WorkspaceView::rebuildPage()
{
    // The old page may be the sender of the change (a link on it): it goes once control
    // has left it.
    if (m_pageWidget) {
        // Hiding takes the page off screen at once and removing it frees index 0 for the new page;
        // deleteLater defers destruction until control returns to the event loop.
        m_pageWidget->hide();
        m_pageColumn->removeWidget(m_pageWidget);
        m_pageWidget->deleteLater();
    }
    // shownPage maps m_page to the page to build. Any value that matches none of the four names
    // below builds the Prepare page.
    const QString shown = WorkspaceState::shownPage(m_page);
    QWidget *parent = m_pageColumn->parentWidget();
    // Each page gets its own navigation, built from a QPointer to this view.
    const WorkspaceNavigation links = navigation();
    QWidget *page = nullptr;
    if (shown == WorkspaceState::explore)
        page = makeExplorePage(m_model, *m_preparation, m_services, links, parent);
    else if (shown == WorkspaceState::knowledge)
        page = makeKnowledgePage(m_model, *m_preparation, m_services, links, parent);
    else if (shown == WorkspaceState::history)
        page = makeHistoryPage(m_model, *m_preparation, m_services, links, parent);
    else if (shown == WorkspaceState::settings)
        page = makeSettingsPage(m_model, *m_preparation, m_services, links, parent);
    else
        page = makePreparePage(m_model, *m_preparation, m_services, links, parent);
    m_pageWidget = page;
    m_pageColumn->insertWidget(0, page);
}

void WorkspaceView::scrollToTop()
{
    m_scroll->verticalScrollBar()->setValue(0);
}

void WorkspaceView::setPage(const QString &page)
{
    // Returning early on the same page keeps the store's work and the scroll position.
    if (page == m_page)
        return;
    m_page = page;
    // Replies of requests from the previous page are stale.
    m_preparation->abandonWork();
    rebuildPage();
    updateSidebar();
    scrollToTop();
    // Runs after m_page is updated, because the preparation key includes the page.
    restartPreparationTask();
}

void WorkspaceView::setSelectedKnowledge(const std::optional<QUuid> &id)
{
    // An unchanged selection emits nothing and keeps the scroll position.
    if (id == m_selectedKnowledge)
        return;
    m_selectedKnowledge = id;
    // Emitted before scrolling; callbacks registered through followSelectedKnowledge receive it.
    Q_EMIT selectedKnowledgeChanged(id);
    scrollToTop();
}

void WorkspaceView::setSettingsSection(const QString &section)
{
    // No signal is emitted; pages read the section through navigation.settingsSection.
    if (section == m_settingsSection)
        return;
    m_settingsSection = section;
    scrollToTop();
}

void WorkspaceView::userMaybeChanged()
{
    const std::optional<QUuid> user = userId();
    // On a new user (or sign-out), the view returns to Prepare. If Prepare is already shown, it is
    // rebuilt so the previous user's content goes; otherwise setPage does the rebuild.
    if (user != m_shownUser) {
        m_shownUser = user;
        if (m_page != WorkspaceState::prepare) {
            setPage(WorkspaceState::prepare);
        } else {
            rebuildPage();
        }
        setSelectedKnowledge(std::nullopt);
        setSettingsSection(WorkspaceState::accountSection);
        // The store is reset after the page rebuild and the selection and section changes.
        m_preparation->reset(m_account);
    }
    updateBanners();
    updateGate();
    // Runs even when the user is unchanged; the key then matches and nothing restarts.
    restartPreparationTask();
}

void WorkspaceView::activeChanged()
{
    const bool active = m_model.active();
    if (active != m_shownActive) {
        m_shownActive = active;
        // Only a change to active drops the store's pending work; a change to inactive does not.
        if (active)
            m_preparation->abandonWork();
    }
    updateBanners();
    // The active flag is part of the key, so each toggle restarts the task.
    restartPreparationTask();
}

void WorkspaceView::lastSyncChanged()
{
    if (!WorkspaceState::loadsPreparation(m_model.active(), m_page))
        return;
    // Not tied to the view: it runs to completion.
    loadPreparation(m_preparation, &m_account, m_page == WorkspaceState::knowledge, CancelToken());
}

void WorkspaceView::knowledgeCountChanged()
{
    // Acts only on a change in count: with an entry selected, 3 to 4 entries scrolls to the top,
    // while 3 to 3 does nothing.
    const qsizetype count = m_model.knowledge().size();
    if (count == m_knowledgeCount)
        return;
    m_knowledgeCount = count;
    if (m_selectedKnowledge)
        scrollToTop();
}

void WorkspaceView::restartPreparationTask()
{
    // Nothing loads until updateGate has put the workspace on screen.
    if (!m_workspaceShown)
        return;
    // An identical key keeps the running load. Repeated signals for the same user, page and active
    // state therefore neither cancel nor duplicate it.
    const QString key = WorkspaceState::preparationKey(userId(), m_page, m_model.active());
    if (key == m_preparationKey)
        return;
    m_preparationKey = key;
    // The old load is cancelled and a new token is made even when loadsPreparation says no, so
    // leaving a loading page stops its load.
    m_preparationCancel.cancel();
    m_preparationCancel = CancelToken();
    if (WorkspaceState::loadsPreparation(m_model.active(), m_page))
        loadPreparation(m_preparation, &m_account, m_page == WorkspaceState::knowledge, m_preparationCancel);
}

// Static, and it takes QPointers, so a destroyed store or account is caught before the load
// starts; after the await, nothing else is touched.
QCoro::Task<void> WorkspaceView::loadPreparation(
    QPointer<PreparationStore> store, QPointer<CloudAccount> account, bool analyze, CancelToken cancel)
{
    if (!store || !account)
        co_return;
    auto loading = store->load(account.data(), analyze, std::move(cancel));
    co_await std::move(loading);
}

void WorkspaceView::prepareCompanyGuide()
{
    // The returned task is not kept; the coroutine checks its own QPointer to the view.
    companyGuide(QPointer<WorkspaceView>(this));
}

// Static with a QPointer because the view may be destroyed while the action is awaited; self is
// checked before and after the await.
QCoro::Task<void> WorkspaceView::companyGuide(QPointer<WorkspaceView> self)
{
    if (!self)
        co_return;
    // The action's target is built from the store's current state.
    const PreparationAction body = PreparationAction::builtInTarget(self->m_preparation->state());
    auto acting = self->m_preparation->action(body, &self->m_account, false);
    co_await std::move(acting);
    // Whatever the action returned, the Knowledge page shows the outcome.
    if (!self)
        co_return;
    self->setSelectedKnowledge(std::nullopt);
    self->setPage(WorkspaceState::knowledge);
}

void WorkspaceView::openMaterial(const QString &id)
{
    // The page is switched before the selection is set, so the freshly built Knowledge page can
    // follow the selectedKnowledgeChanged signal.
    m_account.requestSync();
    setPage(WorkspaceState::knowledge);
    setSelectedKnowledge(parseUuid(id));
}

} // namespace brivane
