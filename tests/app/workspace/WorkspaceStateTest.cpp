/*
 * Checks the pure rules behind the workspace window without building any widgets. It covers which
 * page and settings section an initial page name opens, and which page name is actually shown. It
 * also covers when each banner appears, when preparation state loads and under what key, and the
 * footer text. Each check passes literal arguments to a static function of the state type and
 * compares the result.
 */
#include "app/workspace/WorkspaceState.h"

#include "core/foundation/Uuid.h"

#include <gtest/gtest.h>

using namespace brivane;

TEST(WorkspaceState, InitialPagesOpenTheirPageAndSection)
{
    // Each pair maps an initial name to the page and settings section it opens. Only "Diagnostics"
    // picks the Advanced section, and an unknown name is kept as the page while the section stays
    // on Account & sync.
    const QList<std::pair<QString, WorkspaceState::Start>> cases {
        {u"Prepare"_qs, {u"Prepare"_qs, u"Account & sync"_qs}},
        {u"Account"_qs, {u"Settings"_qs, u"Account & sync"_qs}},
        {u"Diagnostics"_qs, {u"Settings"_qs, u"Advanced"_qs}},
        {u"My knowledge"_qs, {u"Knowledge"_qs, u"Account & sync"_qs}},
        {u"History"_qs, {u"History"_qs, u"Account & sync"_qs}},
        {u"Somewhere"_qs, {u"Somewhere"_qs, u"Account & sync"_qs}},
    };
    for (const auto &[initial, expected] : cases)
        EXPECT_EQ(WorkspaceState::start(initial), expected) << initial.toStdString();

    for (const QString &page : {u"Prepare"_qs, u"Explore"_qs, u"Knowledge"_qs, u"History"_qs, u"Settings"_qs})
        EXPECT_EQ(WorkspaceState::shownPage(page), page);
    // An unknown name falls back to Prepare, and so does a known name in the wrong case such as
    // "history", so the match is exact and case-sensitive.
    EXPECT_EQ(WorkspaceState::shownPage(u"Somewhere"_qs), u"Prepare"_qs);
    EXPECT_EQ(WorkspaceState::shownPage(u"history"_qs), u"Prepare"_qs);
}

TEST(WorkspaceState, Banners)
{
    // The banner needs both flags false and a count above zero. A count of 0 hides it even when
    // both flags are false.
    EXPECT_TRUE(WorkspaceState::showsReports(false, false, 1));
    EXPECT_FALSE(WorkspaceState::showsReports(true, false, 3));
    EXPECT_FALSE(WorkspaceState::showsReports(false, true, 3));
    EXPECT_FALSE(WorkspaceState::showsReports(false, false, 0));
    EXPECT_EQ(WorkspaceState::reportsText(1), u"1 new conversation report(s) ready"_qs);

    // The setup banner needs the first flag set and non-empty progress text; either one alone is
    // not enough.
    EXPECT_TRUE(WorkspaceState::showsSetup(true, u"Checking the microphone…"_qs));
    EXPECT_FALSE(WorkspaceState::showsSetup(true, u""_qs));
    EXPECT_FALSE(WorkspaceState::showsSetup(false, u"Checking"_qs));

    // An empty error never shows, and an error equal to the second text yields to it. Permission
    // help shows whenever its text is non-empty.
    EXPECT_TRUE(WorkspaceState::showsError(u"Failed"_qs, u""_qs));
    EXPECT_FALSE(WorkspaceState::showsError(u"Help"_qs, u"Help"_qs));
    EXPECT_FALSE(WorkspaceState::showsError(u""_qs, u"Help"_qs));
    EXPECT_TRUE(WorkspaceState::showsPermission(u"Help"_qs));
}

TEST(WorkspaceState, PreparationLoadsOnPrepareAndKnowledgeOutsideASession)
{
    EXPECT_TRUE(WorkspaceState::loadsPreparation(false, u"Prepare"_qs));
    EXPECT_TRUE(WorkspaceState::loadsPreparation(false, u"Knowledge"_qs));
    EXPECT_FALSE(WorkspaceState::loadsPreparation(true, u"Prepare"_qs));
    EXPECT_FALSE(WorkspaceState::loadsPreparation(false, u"History"_qs));
    // An unknown page shows Prepare but is not Prepare.
    EXPECT_FALSE(WorkspaceState::loadsPreparation(false, u"Somewhere"_qs));

    const QUuid user = parseUuid(u"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D").value();
    // The key joins the user id in upper case, the page and the flag spelled "true" or "false",
    // with hyphens. With no user the id part is empty, which leaves a leading hyphen.
    EXPECT_EQ(WorkspaceState::preparationKey(user, u"Prepare"_qs, false),
        u"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D-Prepare-false"_qs);
    EXPECT_EQ(WorkspaceState::preparationKey(std::nullopt, u"History"_qs, true), u"-History-true"_qs);
}

TEST(WorkspaceState, TheFooterNamesThisSystemAndTheVersion)
{
    EXPECT_EQ(WorkspaceState::footer(u"1.2.3"_qs), u"Technical preview\nNative Linux · v1.2.3"_qs);
    // An empty version falls back to a built-in default instead of printing a bare "v".
    EXPECT_EQ(WorkspaceState::footer(u""_qs), u"Technical preview\nNative Linux · v0.1.24"_qs);
}
