/*
 * Formats a moment through ICU's C API. The pattern generator turns the skeleton into the locale's
 * best pattern. A date formatter built from that pattern, the locale name and the zone's id then
 * formats the moment. A failure at any ICU step yields an empty string.
 */
#include "core/foundation/LocalizedDate.h"

#include <unicode/udat.h>
#include <unicode/udatpg.h>

#include <array>
#include <memory>

namespace brivane {

namespace {

// Deleters that let unique_ptr close the ICU handles on every return path, including the early
// ones.
struct PatternGeneratorClose {
    void operator()(UDateTimePatternGenerator *generator) const { udatpg_close(generator); }
};
struct DateFormatClose {
    void operator()(UDateFormat *format) const { udat_close(format); }
};

const UChar *units(const QString &text)
{
    return reinterpret_cast<const UChar *>(text.utf16());
}

} // namespace

QString localizedDate(const QDateTime &moment, const QString &skeleton, const QLocale &locale, const QTimeZone &zone)
{
    const QByteArray localeName = locale.name().toUtf8();
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UDateTimePatternGenerator, PatternGeneratorClose> generator(
        udatpg_open(localeName.constData(), &status));
    if (U_FAILURE(status))
        return {};

    // A best pattern longer than 128 units makes ICU report an overflow, so the function returns
    // empty.
    std::array<UChar, 128> pattern {};
    const int32_t patternLength = udatpg_getBestPattern(generator.get(), units(skeleton),
        static_cast<int32_t>(skeleton.size()), pattern.data(), static_cast<int32_t>(pattern.size()), &status);
    if (U_FAILURE(status))
        return {};

    const QString zoneId = QString::fromUtf8(zone.id());
    const std::unique_ptr<UDateFormat, DateFormatClose> format(
        udat_open(UDAT_PATTERN, UDAT_PATTERN, localeName.constData(), units(zoneId),
            static_cast<int32_t>(zoneId.size()), pattern.data(), patternLength, &status));
    if (U_FAILURE(status))
        return {};

    std::array<UChar, 256> out {};
    // ICU takes the time as milliseconds since the epoch; output longer than 256 units fails the
    // same way.
    const int32_t length = udat_format(format.get(), static_cast<UDate>(moment.toMSecsSinceEpoch()), out.data(),
        static_cast<int32_t>(out.size()), nullptr, &status);
    if (U_FAILURE(status))
        return {};
    return QString(reinterpret_cast<const QChar *>(out.data()), length);
}

} // namespace brivane
