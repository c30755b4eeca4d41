/*
 * Checks the static helpers of ConversationSetupState that decide what the conversation setup form
 * shows and does. They cover the saved-target picker, copying a target into the brief, following
 * the store's current target, and deciding whether a freshly saved target is recorded. They also
 * cover turning confirmed links into priority IDs, the screen-capture default per conversation
 * type, strategy and topic lines, resume choices and the notice text. Several tests are tables
 * whose row name is streamed into each failure. Where a form instance is made, its savedNotice is
 * the state involved: recordSaved sets it, notice combines it with a store error, and a use that
 * goes through clears it.
 */
#include "app/preparation/ConversationSetupState.h"
#include "core/foundation/Json.h"
#include "core/foundation/Uuid.h"

#include <gtest/gtest.h>

using namespace brivane;

namespace conversation_setup_state_test {

using Entry = ConversationSetupState::Entry;

// Two fixed, parseable UUIDs; value() assumes each parse succeeds. They serve as knowledge item
// IDs and as the two accounts in the save outcomes.
const QUuid m1 = parseUuid(u"00000000-0000-4000-8000-000000000001").value();
const QUuid m2 = parseUuid(u"00000000-0000-4000-8000-000000000002").value();

// Company, role and guide are fixed, so only id, team and jd vary between targets. Picker labels
// are company · role, with · team added when the team is non-empty, as the cases below show.
PreparationTarget target(const QString &id, const QString &team = {}, const QString &jd = {})
{
    return {id, u"Acme"_qs, u"Lead"_qs, team, jd, u"anthropic-em"_qs, u"v1"_qs};
}

// Sets state.target to the listed target whose id equals current. With no current, or an id
// matching none, target keeps its default, which is how the "none current" rows are built.
PreparationState stateWith(QList<PreparationTarget> targets, std::optional<QString> current)
{
    PreparationState state;
    state.targets = std::move(targets);
    for (const PreparationTarget &t : state.targets) {
        if (current && t.id == *current)
            state.target = t;
    }
    return state;
}

TEST(ConversationSetupStateTest, SavedTargetPicker)
{
    // value is the picker's selected id and entries the expected (id, label) list. The two flags
    // are the enabled state of the picker and of the reload button.
    struct Case {
        const char *name;
        std::optional<PreparationState> state;
        bool busy;
        QString value;
        QList<Entry> entries;
        bool pickerEnabled;
        bool reloadEnabled;
    };
    // Only the second target has a team, so both label forms appear.
    const auto two = QList<PreparationTarget> {target(u"t1"_qs), target(u"t2"_qs, u"Search"_qs)};
    // The empty-id placeholder is listed only while no target is current; once one is, the list
    // holds just the targets and the value is its id. The picker needs targets and an idle store,
    // reload also needs a current target, and busy disables both.
    const QList<Case> cases {
        {"no state", std::nullopt, false, QString(), {{QString(), u"Choose a saved target…"_qs}}, false, false},
        {"no targets", stateWith({}, std::nullopt), false, QString(), {{QString(), u"Choose a saved target…"_qs}},
            false, false},
        {"targets, none current", stateWith(two, std::nullopt), false, QString(),
            {{QString(), u"Choose a saved target…"_qs}, {u"t1"_qs, u"Acme · Lead"_qs},
                {u"t2"_qs, u"Acme · Lead · Search"_qs}},
            true, false},
        {"current", stateWith(two, u"t2"_qs), false, u"t2"_qs,
            {{u"t1"_qs, u"Acme · Lead"_qs}, {u"t2"_qs, u"Acme · Lead · Search"_qs}}, true, true},
        {"busy", stateWith(two, u"t2"_qs), true, u"t2"_qs,
            {{u"t1"_qs, u"Acme · Lead"_qs}, {u"t2"_qs, u"Acme · Lead · Search"_qs}}, false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ConversationSetupState::savedTargetValue(c.state), c.value) << c.name;
        EXPECT_EQ(ConversationSetupState::savedTargetEntries(c.state), c.entries) << c.name;
        EXPECT_EQ(ConversationSetupState::savedTargetEnabled(c.busy, c.state), c.pickerEnabled) << c.name;
        EXPECT_EQ(ConversationSetupState::reloadEnabled(c.busy, c.state), c.reloadEnabled) << c.name;
    }
}

// The rows show how copyTarget builds the description: team and jd joined by a newline when both
// are set, whichever one is present otherwise, and empty when neither is.
TEST(ConversationSetupStateTest, CopyingATargetIntoTheBrief)
{
    struct Case {
        QString team;
        QString jd;
        QString description;
    };
    const QList<Case> cases {
        {u"Search"_qs, QString(), u"Search"_qs},
        {QString(), u"Own the roadmap"_qs, u"Own the roadmap"_qs},
        {u"Search"_qs, u"Own the roadmap"_qs, u"Search\nOwn the roadmap"_qs},
        {QString(), QString(), QString()},
    };
    for (const Case &c : cases) {
        Settings settings;
        // Type and screen switch are set before the copy so the checks below show copyTarget
        // leaves them untouched.
        settings.interviewType = u"Coding"_qs;
        settings.setScreenCaptureEnabled(false);
        ConversationSetupState::copyTarget(settings, target(u"t7"_qs, c.team, c.jd));
        EXPECT_EQ(settings.company, u"Acme"_qs);
        EXPECT_EQ(settings.role, u"Lead"_qs);
        EXPECT_EQ(settings.jobDescription, c.description);
        EXPECT_EQ(settings.preparationTargetID, u"t7"_qs);
        EXPECT_EQ(settings.interviewType, u"Coding"_qs);
        EXPECT_FALSE(settings.screenCaptureEnabled());
    }
    // canUse is true only when neither flag is set.
    EXPECT_TRUE(ConversationSetupState::canUse(false, false));
    EXPECT_FALSE(ConversationSetupState::canUse(true, false));
    EXPECT_FALSE(ConversationSetupState::canUse(false, true));
}

TEST(ConversationSetupStateTest, FollowingTheStoresCurrentTarget)
{
    // followTarget returns the store's current target only when it differs from
    // settings.preparationTargetID. With no id or t1 recorded it yields t2; with t2 already
    // recorded it yields nothing. A state with no current target, or no state at all, also yields
    // nothing.
    const auto state = stateWith({target(u"t1"_qs), target(u"t2"_qs)}, u"t2"_qs);
    Settings settings;
    EXPECT_EQ(ConversationSetupState::followTarget(state, settings), target(u"t2"_qs));
    settings.preparationTargetID = u"t1"_qs;
    EXPECT_EQ(ConversationSetupState::followTarget(state, settings), target(u"t2"_qs));
    settings.preparationTargetID = u"t2"_qs;
    EXPECT_EQ(ConversationSetupState::followTarget(state, settings), std::nullopt);
    EXPECT_EQ(
        ConversationSetupState::followTarget(stateWith({target(u"t1"_qs)}, std::nullopt), Settings()), std::nullopt);
    EXPECT_EQ(ConversationSetupState::followTarget(std::nullopt, Settings()), std::nullopt);

    // An activation is applied only when the store took the chosen target without a failure.
    EXPECT_EQ(ConversationSetupState::activated(u"t2"_qs, QString(), state), target(u"t2"_qs));
    // A current target other than the chosen one, a non-empty error text, or a missing state each
    // block the activation.
    EXPECT_EQ(ConversationSetupState::activated(u"t1"_qs, QString(), state), std::nullopt);
    EXPECT_EQ(ConversationSetupState::activated(u"t2"_qs, u"Down."_qs, state), std::nullopt);
    EXPECT_EQ(ConversationSetupState::activated(u"t2"_qs, QString(), std::nullopt), std::nullopt);
}

TEST(ConversationSetupStateTest, SavingTheBriefAsANewTarget)
{
    Settings settings;
    // A fresh Settings has a default role but an empty company, so saving starts disabled.
    EXPECT_EQ(settings.role, u"Software Engineer"_qs);
    EXPECT_FALSE(ConversationSetupState::saveEnabled(false, settings));
    struct Case {
        QString company;
        QString role;
        bool busy;
        bool enabled;
    };
    // Saving needs company and role to hold more than white space, and the store must not be busy.
    // Spaces, newlines and tabs alone count as empty.
    for (const Case &c : QList<Case> {{u"Acme"_qs, u"Lead"_qs, false, true}, {u"Acme"_qs, u"Lead"_qs, true, false},
             {u" \n"_qs, u"Lead"_qs, false, false}, {u"Acme"_qs, u"\t "_qs, false, false}}) {
        settings.company = c.company;
        settings.role = c.role;
        EXPECT_EQ(ConversationSetupState::saveEnabled(c.busy, settings), c.enabled) << c.company.toStdString();
    }
    // The save action is built from the untrimmed fields: the spaces around the company reach the
    // JSON, and team is sent empty.
    settings.company = u" Acme "_qs;
    settings.role = u"Lead"_qs;
    settings.jobDescription = u"Search\nquality"_qs;
    // Compared as encoded text, so the keys appear in the sorted order a QJsonObject keeps them
    // in.
    EXPECT_EQ(encodeJson(ConversationSetupState::saveAction(settings).toJson()).value(),
        R"({"action":"save_target","target":{"company":" Acme ","guide":"anthropic-em","jd":"Search\nquality","role":"Lead","team":""}})");

    const QUuid alice = m1;
    const QUuid bob = m2;
    // The store as it looks after the save, with t-new current.
    const auto saved = stateWith({target(u"t1"_qs), target(u"t-new"_qs)}, u"t-new"_qs);
    // before and after are the signed-in account at the start and end of the save, and active and
    // busy are the session flags. message is the store's error text, and targetBefore is the id
    // settings held when the save began. recorded is what savedTarget should return.
    struct Outcome {
        const char *name;
        std::optional<QUuid> before;
        std::optional<QUuid> after;
        bool active;
        bool busy;
        QString message;
        std::optional<PreparationState> state;
        std::optional<QString> targetBefore;
        std::optional<QString> recorded;
    };
    // An id is recorded only when the account is unchanged (signed out both times counts as
    // unchanged), the session is neither active nor busy, and the store gave no error. A current
    // target must also exist and differ from the one remembered before the save; having nothing
    // remembered counts as different.
    const QList<Outcome> outcomes {
        {"saved", alice, alice, false, false, QString(), saved, u"t1"_qs, u"t-new"_qs},
        {"nothing remembered", alice, alice, false, false, QString(), saved, std::nullopt, u"t-new"_qs},
        {"signed out throughout", std::nullopt, std::nullopt, false, false, QString(), saved, u"t1"_qs, u"t-new"_qs},
        {"account changed", alice, bob, false, false, QString(), saved, u"t1"_qs, std::nullopt},
        {"signed out meanwhile", alice, std::nullopt, false, false, QString(), saved, u"t1"_qs, std::nullopt},
        {"session active", alice, alice, true, false, QString(), saved, u"t1"_qs, std::nullopt},
        {"session busy", alice, alice, false, true, QString(), saved, u"t1"_qs, std::nullopt},
        {"store failed", alice, alice, false, false, u"Down."_qs, saved, u"t1"_qs, std::nullopt},
        {"same target", alice, alice, false, false, QString(), saved, u"t-new"_qs, std::nullopt},
        {"no current target", alice, alice, false, false, QString(), stateWith({}, std::nullopt), u"t1"_qs,
            std::nullopt},
    };
    for (const Outcome &o : outcomes) {
        EXPECT_EQ(ConversationSetupState::savedTarget(
                      o.before, o.after, o.active, o.busy, o.message, o.state, o.targetBefore),
            o.recorded)
            << o.name;
    }
}

TEST(ConversationSetupStateTest, ConfirmedLinksBecomePriorities)
{
    PreparationState state;
    // Each link is requirement, material, confirmed, stale. Only r1 is confirmed, not stale and
    // has a parseable material id, so only m1 becomes a priority: r2 is stale, r3 unconfirmed, and
    // r4's id doesn't parse.
    state.links = {{u"r1"_qs, uuidUpper(m1), true, false}, {u"r2"_qs, uuidUpper(m2), true, true},
        {u"r3"_qs, uuidUpper(m2), false, false}, {u"r4"_qs, u"not-a-uuid"_qs, true, false}};
    EXPECT_EQ(ConversationSetupState::confirmedPriorities(state), QSet<QUuid> {m1});
    // The signature appends material:confirmed:stale for every link in order, priorities or not,
    // with no separator between links and no requirement ids.
    EXPECT_EQ(ConversationSetupState::linksSignature(state),
        uuidUpper(m1) + u":true:false"_qs + uuidUpper(m2) + u":true:true"_qs + uuidUpper(m2) + u":false:false"_qs
            + u"not-a-uuid:true:false"_qs);
    // No state gives no priorities and no signature. A state without links gives an empty
    // signature, which still differs from having none.
    EXPECT_TRUE(ConversationSetupState::confirmedPriorities(std::nullopt).isEmpty());
    EXPECT_EQ(ConversationSetupState::linksSignature(std::nullopt), std::nullopt);
    EXPECT_EQ(ConversationSetupState::linksSignature(PreparationState()), QString());
}

TEST(ConversationSetupStateTest, ScreenSwitchFollowsTheConversationType)
{
    // The three types whose default turns screen capture off; the other seven of the ten listed
    // types default to on.
    const QStringList off {u"HR / Recruiter chat"_qs, u"Behavioral"_qs, u"Motivation"_qs};
    ASSERT_EQ(ConversationSetupState::conversationTypes().size(), 10);
    for (const QString &type : ConversationSetupState::conversationTypes()) {
        Settings settings;
        settings.interviewType = type;
        // With no explicit choice made, the switch is derived from interviewType alone.
        EXPECT_EQ(settings.screenCaptureEnabled(), !off.contains(type)) << type.toStdString();
    }
    Settings settings;
    EXPECT_TRUE(settings.screenCaptureEnabled());
    EXPECT_EQ(ConversationSetupState::screenTitle(true), u"Screen capture is ON · 屏幕采集已开启"_qs);
    EXPECT_EQ(ConversationSetupState::screenTitle(false), u"Screen capture is OFF · 屏幕采集已关闭"_qs);
    settings.interviewType = u"Behavioral"_qs;
    EXPECT_FALSE(settings.screenCaptureEnabled());
    // After setScreenCaptureEnabled(true), the explicit choice holds across type changes, so even
    // Behavioral keeps capture on.
    settings.setScreenCaptureEnabled(true);
    settings.interviewType = u"Coding"_qs;
    EXPECT_TRUE(settings.screenCaptureEnabled());
    settings.interviewType = u"Behavioral"_qs;
    EXPECT_TRUE(settings.screenCaptureEnabled());
}

TEST(ConversationSetupStateTest, StrategyDetails)
{
    struct Case {
        QString type;
        QString line;
        bool personal;
    };
    // Each preset maps to its strategy line, and HR chat and Motivation share one. Only Behavioral
    // takes the personal sentence; every other row takes the general one.
    const QList<Case> cases {
        {u"Mixed interview"_qs, u"Default strategy: mixed"_qs, false},
        {u"HR / Recruiter chat"_qs, u"Default strategy: motivation"_qs, false},
        {u"Behavioral"_qs, u"Default strategy: behavioral"_qs, true},
        {u"Design review"_qs, u"Default strategy: design review"_qs, false},
        {u"System design"_qs, u"Default strategy: system design"_qs, false},
        {u"ML / LLM design"_qs, u"Default strategy: ml design"_qs, false},
        {u"Technical knowledge"_qs, u"Default strategy: knowledge"_qs, false},
        {u"Motivation"_qs, u"Default strategy: motivation"_qs, false},
    };
    for (const Case &c : cases) {
        const QuestionType type = questionTypePreset(c.type);
        EXPECT_EQ(ConversationSetupState::strategyLine(type), c.line) << c.type.toStdString();
        EXPECT_EQ(ConversationSetupState::strategySentence(type),
            c.personal ? ConversationSetupState::personalSentence : ConversationSetupState::generalSentence)
            << c.type.toStdString();
    }
    // An empty topic list gives no line; otherwise topics are joined by comma and space in the
    // given order.
    EXPECT_EQ(ConversationSetupState::topicsLine({}), std::nullopt);
    EXPECT_EQ(ConversationSetupState::topicsLine({u"evaluation"_qs, u"company:Acme"_qs}),
        u"Topic priorities: evaluation, company:Acme"_qs);

    // Library order is a, b, but a has id m2 and b has m1.
    KnowledgeItem a = KnowledgeItem::make(u"A"_qs, {}, true);
    a.id = m2;
    KnowledgeItem b = KnowledgeItem::make(u"B"_qs, {}, true);
    b.id = m1;
    const QList<KnowledgeItem> library {a, b};
    // Priorities are a set, so the result follows library order: A comes first although its id is
    // m2.
    const auto shown = ConversationSetupState::prioritised(library, {m1, m2});
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown.at(0).title, u"A"_qs);
    // excluded returns the library with that id's item deselected: b (m1) at index 1 turns off
    // while a stays selected. A null UUID yields nothing.
    auto excluded = ConversationSetupState::excluded(library, m1);
    ASSERT_TRUE(excluded.has_value());
    EXPECT_TRUE(excluded->at(0).selected);
    EXPECT_FALSE(excluded->at(1).selected);
    EXPECT_EQ(ConversationSetupState::excluded(library, QUuid()), std::nullopt);
}

TEST(ConversationSetupStateTest, ResumeAndNoticeTexts)
{
    KnowledgeItem resume = KnowledgeItem::make(u"CV 2025"_qs, {}, true);
    resume.id = m1;
    // The picker starts with "No resume" and an empty value; each resume follows with its
    // upper-case UUID as the value.
    EXPECT_EQ(ConversationSetupState::resumeEntries({}), (QList<Entry> {{QString(), u"No resume"_qs}}));
    EXPECT_EQ(ConversationSetupState::resumeEntries({resume}),
        (QList<Entry> {{QString(), u"No resume"_qs}, {uuidUpper(m1), u"CV 2025"_qs}}));
    // resumeChoice parses a picker value back to a UUID; empty or unparseable values mean no
    // resume.
    EXPECT_EQ(ConversationSetupState::resumeChoice(uuidUpper(m1)), m1);
    EXPECT_EQ(ConversationSetupState::resumeChoice(QString()), std::nullopt);
    EXPECT_EQ(ConversationSetupState::resumeChoice(u"resume"_qs), std::nullopt);
    EXPECT_EQ(ConversationSetupState::resumeHint(false), u"Import resumes in Knowledge, then choose one here."_qs);
    // Setting the third flag alone is enough to disable the resume picker.
    EXPECT_FALSE(ConversationSetupState::resumeEnabled(false, false, true));
    EXPECT_TRUE(ConversationSetupState::resumeEnabled(false, false, false));

    ConversationSetupState form;
    // notice is empty with neither a saved notice nor an error, and is the saved notice when there
    // is no error. Any error replaces it with the wrapped "unavailable" sentence.
    EXPECT_EQ(form.notice(QString()), QString());
    form.savedNotice = ConversationSetupState::savedNoticeText;
    EXPECT_EQ(form.notice(QString()), u"Target saved to Knowledge."_qs);
    EXPECT_EQ(form.notice(u"Preparation is temporarily unavailable. Your notes are unchanged."_qs),
        u"Saved targets are unavailable: Preparation is temporarily unavailable. Your notes are unchanged. You can "
        "still start with the brief above."_qs);
    EXPECT_EQ(ConversationSetupState::refreshLabel(true), u"Refreshing…"_qs);
    EXPECT_EQ(ConversationSetupState::refreshLabel(false), u"Refresh targets"_qs);
}

TEST(ConversationSetupStateTest, DetailsFollowTheEligibleConfirmedMaterials)
{
    // Builds an item whose UUID ends in n zero-padded to twelve digits; 11 gives …000000000011.
    // kind is optional.
    const auto entry = [](int n, const QString &title, bool selected, std::optional<QString> kind = std::nullopt) {
        KnowledgeItem item = KnowledgeItem::make(title, u"Weekend notes about tomatoes"_qs, selected);
        item.id = parseUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'))).value();
        item.kind = std::move(kind);
        return item;
    };
    const KnowledgeItem garden = entry(11, u"Garden"_qs, true);
    const KnowledgeItem unselected = entry(12, u"Old draft"_qs, false);
    const KnowledgeItem chosenResume = entry(13, u"CV A"_qs, true, u"resume"_qs);
    const KnowledgeItem otherResume = entry(14, u"CV B"_qs, true, u"resume"_qs);
    const KnowledgeItem bees = entry(15, u"Bees"_qs, true);
    const QList<KnowledgeItem> library {bees, garden, unselected, chosenResume, otherResume};

    Settings settings;
    settings.role = u"Gardener"_qs;
    settings.interviewType = u"Behavioral"_qs;
    settings.selectedResumeID = chosenResume.id;
    // Confirmed includes an unselected item and the resume that wasn't chosen, both of which
    // details must drop. The chosen resume isn't confirmed, so it doesn't show either.
    const QSet<QUuid> confirmed {garden.id, unselected.id, otherResume.id, bees.id};

    const auto details = ConversationSetupState::details(settings, library, std::nullopt, confirmed);
    EXPECT_EQ(details.strategy, u"Default strategy: behavioral"_qs);
    EXPECT_EQ(details.sentence, ConversationSetupState::personalSentence);
    // Only eligible entries (selected, and of the resumes only the chosen one), in library order.
    QStringList titles;
    for (const KnowledgeItem &item : details.prioritised)
        titles.append(item.title);
    // Bees precedes Garden because it comes first in library, not because of the set.
    EXPECT_EQ(titles, (QStringList {u"Bees"_qs, u"Garden"_qs}));

    // resumeValue gives the chosen resume's upper-case id, matching its picker entry, and an empty
    // value when none is chosen.
    EXPECT_EQ(ConversationSetupState::resumeValue(library, chosenResume.id), uuidUpper(chosenResume.id));
    EXPECT_EQ(ConversationSetupState::resumeValue(library, std::nullopt), QString());
}

TEST(ConversationSetupStateTest, UsingATargetClearsTheNoticeUnlessASessionRuns)
{
    ConversationSetupState form;
    Settings settings;
    // recordSaved both writes the id into settings and sets the saved notice.
    form.recordSaved(settings, u"t-new"_qs);
    EXPECT_EQ(settings.preparationTargetID, u"t-new"_qs);
    EXPECT_EQ(form.savedNotice, u"Target saved to Knowledge."_qs);

    const PreparationTarget target {u"t1"_qs, u"Acme"_qs, u"Lead"_qs, {}, {}, u"anthropic-em"_qs, u"v1"_qs};
    // With either flag set, use returns false and neither copies the target nor clears the notice.
    EXPECT_FALSE(form.use(settings, target, true, false));
    EXPECT_FALSE(form.use(settings, target, false, true));
    EXPECT_EQ(settings.company, QString());
    EXPECT_EQ(form.savedNotice, u"Target saved to Knowledge."_qs);
    // A successful use copies the target, moves preparationTargetID to it, and empties the saved
    // notice.
    EXPECT_TRUE(form.use(settings, target, false, false));
    EXPECT_EQ(settings.company, u"Acme"_qs);
    EXPECT_EQ(settings.preparationTargetID, u"t1"_qs);
    EXPECT_TRUE(form.savedNotice.isEmpty());
}

} // namespace conversation_setup_state_test
