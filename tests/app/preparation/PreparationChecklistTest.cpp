/*
 * Exercises PreparationChecklist's pure helpers and PreparationViewState's form and choice state
 * without any network. It covers the status text of a requirement, labels and picker entries,
 * which parts of the page show, and the JSON bodies of link, unlink, start-story and save-target
 * actions. Small factories build targets, links and matches with fixed values, so each expected
 * body can be written out literally. Bodies are compared as encoded bytes, so the keys in the
 * expected strings appear in the sorted order QJsonObject keeps.
 */
#include "app/preparation/PreparationChecklist.h"
#include "app/preparation/PreparationViewState.h"
#include "core/foundation/Json.h"

#include <gtest/gtest.h>

using namespace brivane;

namespace preparation_checklist_test {

// Builds a target whose version stamp is "v-" plus its id, so t1 carries "v-t1". The team defaults
// to empty, which targetLabel then leaves out.
PreparationTarget target(const QString &id, const QString &team = {})
{
    return {id, u"Acme"_qs, u"Lead"_qs, team, u"Own the roadmap"_qs, u"other-guide"_qs, QStringLiteral("v-") + id};
}

// A link for requirement r1. The material defaults to m1, so it pairs with the default match.
PreparationLink link(bool confirmed, bool stale, const QString &material = u"m1"_qs)
{
    return {u"r1"_qs, material, confirmed, stale};
}

// A match for r1 whose stamp is "analysis-stamp". confirmMatch falls back to this value when the
// material is not listed in the state.
PreparationMatch match(const QStringList &missing = {}, const QString &material = u"m1"_qs)
{
    return {u"r1"_qs, material, u"I led"_qs, u"fits"_qs, missing, {}, u"analysis-stamp"_qs};
}

// A failed encoding yields a marker text instead of an empty optional, so the comparison fails
// visibly rather than dereferencing nothing.
QByteArray wire(const PreparationAction &action)
{
    return encodeJson(action.toJson()).value_or("encoding failed");
}

TEST(PreparationChecklistTest, RequirementStatusTakesTheFirstRuleThatHolds)
{
    // Each case holds the r1 records, the analysis flag and the expected text. The name is
    // streamed on failure.
    struct Case {
        const char *name;
        QList<PreparationLink> links;
        QList<PreparationMatch> matches;
        bool needsAnalysis;
        QString status;
    };
    // The cases run from the highest rule to the lowest: a fresh confirmed link, then any stale
    // link, then a match with something missing, then any match, then an unconfirmed link, and
    // last the two empty texts, chosen by needsAnalysis. The first case shows that a stale
    // confirmed link listed first does not win over a fresh one.
    const QList<Case> cases {
        {"fresh confirmed beats stale", {link(true, true), link(true, false)}, {match()}, false,
            u"Confirmed by you"_qs},
        {"stale beats matches", {link(true, true)}, {match({u"x"_qs})}, false, u"Material changed · review again"_qs},
        {"unconfirmed stale", {link(false, true)}, {}, true, u"Material changed · review again"_qs},
        {"a match missing something", {link(false, false)}, {match(), match({u"metrics"_qs})}, false,
            u"Needs details"_qs},
        {"matches beat a draft", {link(false, false)}, {match()}, false, u"Review matches"_qs},
        {"draft only", {link(false, false)}, {}, true, u"Draft linked"_qs},
        {"nothing while analysing", {}, {}, true, u"Analysis in progress"_qs},
        {"nothing after analysis", {}, {}, false, u"No matching material found"_qs},
    };
    for (const Case &c : cases) {
        PreparationState state;
        state.needs_analysis = c.needsAnalysis;
        state.links = c.links;
        state.matches = c.matches;
        // Another requirement's records never count.
        state.links.append({u"r2"_qs, u"m9"_qs, true, false});
        // This r2 match lists a gap, and the r2 link is fresh and confirmed. Either would change
        // every r1 case if status did not filter by requirement id.
        state.matches.append({u"r2"_qs, u"m9"_qs, {}, {}, {u"gap"_qs}, {}, {}});
        EXPECT_EQ(PreparationChecklist::status(u"r1"_qs, state), c.status) << c.name;
    }
}

TEST(PreparationChecklistTest, TextsBuiltFromValues)
{
    PreparationState state;
    // The first two counts feed the text used while analysis is needed; the third count feeds the
    // text used otherwise.
    state.coverage = {2, 5, 7};
    state.needs_analysis = true;
    EXPECT_EQ(PreparationChecklist::coverage(state), u"Reviewed 2 of 5 material sections"_qs);
    state.needs_analysis = false;
    EXPECT_EQ(PreparationChecklist::coverage(state), u"Reviewed 7 saved materials"_qs);
    // A five-digit count is printed with no group separator.
    state.coverage.materials = 12345;
    EXPECT_EQ(PreparationChecklist::coverage(state), u"Reviewed 12345 saved materials"_qs);

    EXPECT_EQ(PreparationChecklist::targetLabel(target(u"t1"_qs)), u"Acme · Lead"_qs);
    EXPECT_EQ(PreparationChecklist::targetLabel(target(u"t1"_qs, u"Search"_qs)), u"Acme · Lead · Search"_qs);
    // A missing state and a state without a current target both fall back to the generic subtitle.
    EXPECT_EQ(PreparationChecklist::subtitle(std::nullopt), u"Connect your experience to the role you want."_qs);
    EXPECT_EQ(PreparationChecklist::subtitle(state), u"Connect your experience to the role you want."_qs);
    state.target = target(u"t1"_qs, u"Search"_qs);
    // The subtitle leaves the team out even when the target has one, unlike the target picker
    // entries.
    EXPECT_EQ(PreparationChecklist::subtitle(state), u"Acme · Lead"_qs);

    state.targets = {target(u"t1"_qs), target(u"t2"_qs, u"Search"_qs)};
    state.materials = {{u"m1"_qs, u"Story"_qs, u"v1"_qs}};
    EXPECT_EQ(PreparationChecklist::targetEntries(state),
        (QList<PickerEntry> {{u"t1"_qs, u"Acme · Lead"_qs}, {u"t2"_qs, u"Acme · Lead · Search"_qs}}));
    // The material picker starts with an entry whose id is an empty QString, so "nothing chosen"
    // is a real, selectable entry.
    EXPECT_EQ(PreparationChecklist::materialEntries(state),
        (QList<PickerEntry> {{QString(), u"Choose material…"_qs}, {u"m1"_qs, u"Story"_qs}}));

    // The text is wrapped in typographic double quotes, U+201C and U+201D.
    EXPECT_EQ(PreparationChecklist::quoted(u"I led"_qs), u"\u201CI led\u201D"_qs);
    EXPECT_EQ(PreparationChecklist::addDetail(u"metrics"_qs), u"Add detail: metrics"_qs);
    // Only the confirmed flag picks the label; a stale link reads the same.
    EXPECT_EQ(PreparationChecklist::linkLabel(link(true, true)), u"Your confirmed material →"_qs);
    EXPECT_EQ(PreparationChecklist::linkLabel(link(false, false)), u"Your linked draft →"_qs);
}

TEST(PreparationChecklistTest, WhichPartsShow)
{
    PreparationState noTarget;
    PreparationState withTarget;
    withTarget.target = target(u"t1"_qs);
    struct Case {
        bool editing;
        std::optional<PreparationState> state;
        bool targetBar;
        bool form;
        bool cancel;
    };
    // With no current target, the form always shows and cancel never does, whatever the editing
    // flag. With one, the target bar and cancel show, and the form only while editing.
    const QList<Case> cases {
        {false, std::nullopt, false, true, false},
        {false, noTarget, false, true, false},
        {true, noTarget, false, true, false},
        {false, withTarget, true, false, true},
        {true, withTarget, true, true, true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(PreparationChecklist::hasCurrentTarget(c.state), c.targetBar);
        EXPECT_EQ(PreparationChecklist::showsForm(c.editing, c.state), c.form);
        EXPECT_EQ(PreparationViewState::showsCancel(c.state), c.cancel);
    }
}

TEST(PreparationChecklistTest, ConfirmationsNameTheVersionsTheUserSaw)
{
    PreparationState state;
    state.materials = {{u"m1"_qs, u"Story"_qs, u"material-v3"_qs}};
    const PreparationTarget current = target(u"t1"_qs);
    // A listed material's own stamp; the analysis stamp only for an unlisted one.
    EXPECT_EQ(wire(PreparationChecklist::confirmMatch(match(), state, current)),
        R"({"action":"link","confirmed":true,"material_id":"m1","material_updated_at":"material-v3","requirement_id":"r1","target_id":"t1","target_updated_at":"v-t1"})");
    // m2 is not in state.materials, so material_updated_at takes the match's own stamp.
    EXPECT_EQ(wire(PreparationChecklist::confirmMatch(match({}, u"m2"_qs), state, current)),
        R"({"action":"link","confirmed":true,"material_id":"m2","material_updated_at":"analysis-stamp","requirement_id":"r1","target_id":"t1","target_updated_at":"v-t1"})");
    // Unlink and start_story carry ids only, with no version stamps.
    EXPECT_EQ(wire(PreparationChecklist::unlink(link(true, false), current)),
        R"({"action":"unlink","material_id":"m1","requirement_id":"r1","target_id":"t1"})");
    EXPECT_EQ(wire(PreparationChecklist::startStory(u"r1"_qs, current)),
        R"({"action":"start_story","requirement_id":"r1","target_id":"t1"})");
}

TEST(PreparationViewStateTest, ManualLinkNeedsAListedChoice)
{
    PreparationState state;
    state.materials = {{u"m1"_qs, u"Story"_qs, u"v1"_qs}, {u"m2"_qs, u"Project"_qs, u"v2"_qs}};
    PreparationViewState view;
    // Nothing has been chosen yet for r1.
    EXPECT_FALSE(view.canConfirmManual(u"r1"_qs));
    // An empty choice is recorded but counts as no choice.
    view.choose(u"r1"_qs, QString());
    EXPECT_FALSE(view.canConfirmManual(u"r1"_qs));
    view.choose(u"r1"_qs, u"m2"_qs);
    EXPECT_TRUE(view.canConfirmManual(u"r1"_qs));
    // Choices are kept per requirement, and r2 has none.
    EXPECT_FALSE(view.canConfirmManual(u"r2"_qs));
    auto body = view.manualConfirmation(u"r1"_qs, state, target(u"t1"_qs));
    ASSERT_TRUE(body.has_value());
    EXPECT_EQ(wire(*body),
        R"({"action":"link","confirmed":true,"material_id":"m2","material_updated_at":"v2","requirement_id":"r1","target_id":"t1","target_updated_at":"v-t1"})");

    // The chosen material left the state: nothing is sent, and the choice stays.
    state.materials.removeLast();
    // manualConfirmation looks up the chosen material's stamp in the current state. It returns an
    // empty optional rather than a link without a stamp.
    EXPECT_FALSE(view.manualConfirmation(u"r1"_qs, state, target(u"t1"_qs)).has_value());
    EXPECT_EQ(view.manualChoice(u"r1"_qs), u"m2"_qs);
}

TEST(PreparationViewStateTest, TargetFormOpensSavesAndCloses)
{
    PreparationViewState view;
    PreparationState state;
    state.targets = {target(u"t1"_qs, u"Search"_qs)};
    state.target = state.targets.first();

    // Opening the form for a new target fills in the built-in default company and role, and clears
    // team and job description. The guide sent is fixed.
    view.edit(std::nullopt);
    EXPECT_TRUE(view.editing);
    EXPECT_EQ(view.company, u"Anthropic"_qs);
    EXPECT_EQ(view.role, u"Engineering Manager"_qs);
    EXPECT_TRUE(view.team.isEmpty() && view.jd.isEmpty());
    EXPECT_EQ(wire(view.saveAction(state)),
        R"({"action":"save_target","target":{"company":"Anthropic","guide":"anthropic-em","jd":"","role":"Engineering Manager","team":""}})");

    // Editing sends the id and the version seen, and always the built-in guide.
    view.edit(state.target);
    EXPECT_EQ(view.team, u"Search"_qs);
    // Surrounding spaces are kept as typed; saveAction does not trim them.
    view.role = u" Lead "_qs;
    EXPECT_EQ(wire(view.saveAction(state)),
        R"({"action":"save_target","target":{"company":"Acme","guide":"anthropic-em","id":"t1","jd":"Own the roadmap","role":" Lead ","team":"Search","updated_at":"v-t1"}})");
    // Gone from the targets (or no state at all): saved as a new target.
    PreparationState refreshed = state;
    // The editing id is checked against state.targets at save time. A target that has gone since
    // the form opened is sent without id and updated_at.
    refreshed.targets.clear();
    EXPECT_FALSE(view.saveAction(refreshed).toJson().value(u"target"_qs).toObject().contains(u"id"_qs));
    EXPECT_FALSE(view.saveAction(std::nullopt).toJson().value(u"target"_qs).toObject().contains(u"updated_at"_qs));

    struct Case {
        QString company;
        QString role;
        bool enabled;
    };
    // canSave needs a non-empty company and role. A single space counts as filled, so the check is
    // on emptiness, not on trimmed text.
    for (const Case &c : QList<Case> {{u"Acme"_qs, u"Lead"_qs, true}, {u" "_qs, u"Lead"_qs, true},
             {QString(), u"Lead"_qs, false}, {u"Acme"_qs, QString(), false}}) {
        view.company = c.company;
        view.role = c.role;
        EXPECT_EQ(view.canSave(), c.enabled) << c.company.toStdString() << "/" << c.role.toStdString();
    }

    // A failed save keeps the form open with the typed texts; a quiet one closes it.
    view.role = u"Lead"_qs;
    // A non-empty message passed to saved means the save failed.
    view.saved(u"Preparation is temporarily unavailable. Your notes are unchanged."_qs);
    EXPECT_TRUE(view.editing);
    view.saved(QString());
    EXPECT_FALSE(view.editing);
    // Closing after a quiet save leaves the typed texts in place.
    EXPECT_EQ(view.role, u"Lead"_qs);
    view.edit(std::nullopt);
    view.cancel();
    EXPECT_FALSE(view.editing);
    // cancel only closes the form. The company stays at the default that edit(nullopt) set.
    EXPECT_EQ(view.company, u"Anthropic"_qs);
}

} // namespace
