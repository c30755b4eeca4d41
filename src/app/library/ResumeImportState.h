#pragma once

#include "core/library/ImportedResume.h"
#include "core/model/KnowledgeItem.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace brivane {

// What the resume import sheet shows and allows, apart from its widgets: empty, reading,
// review or failed. Outcomes of a reading apply only while its request is the current one.
class ResumeImportState
{
public:
    static constexpr qsizetype maxTitleScalars = 160;
    static constexpr qsizetype maxTextScalars = 50'000;

    QString title;
    QString text;
    std::optional<QString> warning;
    QString error;
    bool loading = false;
    bool loaded = false;
    std::optional<QUuid> requestID;

    // A file was chosen: reading starts under `request`. Title, text and warning keep their
    // old values, hidden until a new text is loaded.
    void begin(const QUuid &request);
    // The outcome of a reading: a result, or the failure's description. Ignored unless
    // `request` is still the current one; `cancelled` drops a result too.
    void succeed(const QUuid &request, const ImportedResume &resume, bool cancelled);
    void fail(const QUuid &request, const QString &description);
    // The sheet closes: no outcome applies any more.
    void close();

    [[nodiscard]] bool canSave() const;
    [[nodiscard]] QString chooseLabel() const;
    // "1234 / 50,000 characters": scalars of the untrimmed text.
    [[nodiscard]] QString counterText() const;
    // The item that "Save resume" hands on, with the trimmed title and text.
    [[nodiscard]] KnowledgeItem item(const QUuid &id) const;

private:
    void finish(const QUuid &request);
};

} // namespace brivane
