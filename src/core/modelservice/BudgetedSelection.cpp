#include "core/modelservice/BudgetedSelection.h"

#include "core/modelservice/ContextTokens.h"
#include "core/modelservice/RequestBudget.h"

namespace brivane {

JsonResult<BudgetedSelection> BudgetedSelection::make(
    const BudgetedRequest &request, const ContextRendering &rendering, const QString &effort)
{
    BudgetedSelection selection;
    selection.payload = RequestBudget::payload(request.model, request.instructions,
        ScreenImage::input(rendering.text, request.image, false), request.name, request.schema, effort);
    auto body = encodeJson(selection.payload);
    if (!body)
        return std::unexpected(body.error());
    selection.body = std::move(*body);
    selection.digest = ContextTokens::digest(QByteArrayView(selection.body));
    selection.knowledgeIDs = rendering.knowledgeIDs;

    // The probe leaves the image out: its bytes would inflate the estimate, and the
    // reserve stands in for them. Without an image it is the body itself.
    QByteArray probe = selection.body;
    qint64 imageReserve = 0;
    if (request.image) {
        imageReserve = ScreenImage::tokenReserve;
        QJsonObject plain = selection.payload;
        plain.insert(QStringLiteral("input"), rendering.text);
        auto encoded = encodeJson(plain);
        if (!encoded)
            return std::unexpected(encoded.error());
        probe = std::move(*encoded);
    }
    selection.localEstimate = ContextTokens::estimateUtf8(probe) + imageReserve;
    selection.byteAllowance = ContextTokens::allowance(probe.size()) + imageReserve;
    return selection;
}

} // namespace brivane
