/*
 * Copies both texts to NFC and case-folds them, then does an exact substring search on the folded
 * copies.
 */
#include "core/foundation/TextSearch.h"

#include <QString>

namespace brivane {

bool localizedCaseInsensitiveContains(QStringView text, QStringView needle)
{
    const auto fold
        = [](QStringView value) { return value.toString().normalized(QString::NormalizationForm_C).toCaseFolded(); };
    return fold(text).contains(fold(needle));
}

} // namespace brivane
