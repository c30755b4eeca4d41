/*
 * Keeps the resume sheet's state as plain fields with request-checked transitions. begin makes a
 * request current and starts loading; succeed and fail change the fields only while their request
 * is current, and finish then clears loading; close forgets the request, so any later outcome
 * misses.
 */
#include "app/library/ResumeImportState.h"

#include "core/foundation/TextUnits.h"

namespace brivane {

void ResumeImportState::begin(const QUuid &request)
{
    requestID = request;
    loading = true;
    loaded = false;
    // A new reading clears the old error but keeps the old text hidden, since loaded is false.
    error.clear();
}

void ResumeImportState::succeed(const QUuid &request, const ImportedResume &resume, bool cancelled)
{
    // A result arriving after cancellation is dropped but still ends the loading.
    if (requestID == request && !cancelled) {
        title = resume.title;
        text = resume.text;
        warning = resume.warning;
        loaded = true;
    }
    finish(request);
}

void ResumeImportState::fail(const QUuid &request, const QString &description)
{
    if (requestID == request)
        error = description;
    finish(request);
}

void ResumeImportState::finish(const QUuid &request)
{
    if (requestID == request)
        loading = false;
}

void ResumeImportState::close()
{
    requestID.reset();
}

bool ResumeImportState::canSave() const
{
    if (!loaded || loading)
        return false;
    // Limits use the untrimmed title; a title of only spaces trims to empty and blocks saving.
    if (trimSeparatorsAndControls(title).isEmpty() || scalarCount(title) > maxTitleScalars)
        return false;
    return !trimSeparatorsAndControls(text).isEmpty() && scalarCount(text) <= maxTextScalars;
}

QString ResumeImportState::chooseLabel() const
{
    return loaded ? QStringLiteral("Choose another file…") : QStringLiteral("Choose file…");
}

QString ResumeImportState::counterText() const
{
    // Counts the untrimmed text, so trailing spaces appear in the counter.
    return QString::number(scalarCount(text)) + QStringLiteral(" / 50,000 characters");
}

KnowledgeItem ResumeImportState::item(const QUuid &id) const
{
    KnowledgeItem item;
    item.id = id;
    item.title = trimSeparatorsAndControls(title);
    item.body = trimSeparatorsAndControls(text);
    item.selected = true;
    item.kind = QStringLiteral("resume");
    item.voicePreference = QStringLiteral("preserve");
    item.storedCategory = QStringLiteral("idea");
    return item;
}

} // namespace brivane
