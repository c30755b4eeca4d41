#pragma once

#include "platform/ocr/TextRecognizer.h"

#include <memory>
#include <optional>

namespace brivane {

// Text recognition with Tesseract. The image is cut into horizontal bands at blank rows
// and the bands are recognised side by side, each on its own engine; engines are kept
// per language between calls because loading one takes longer than a recognition.
// The lines of recently recognised bands are remembered by their pixels, so a screen
// that changed in one place is read again only there.
class TesseractTextRecognizer final : public TextRecognizer
{
public:
    struct Options {
        int threads = 0; // bands read side by side; 0 picks from the machine (at most 4)
        int bandHeight = 160; // rows per band before the next blank row
        bool rememberBands = true;
        QString dataPath = {}; // folder holding the "tessdata" files; empty: Tesseract's default
    };

    TesseractTextRecognizer();
    explicit TesseractTextRecognizer(Options options);
    ~TesseractTextRecognizer() override;

    [[nodiscard]] std::expected<QList<ScreenTextLine>, TextRecognitionError> recognize(
        const QImage &image, const QString &language, std::stop_token stop) override;

    // The Tesseract language of a recognition locale: "en-US" → "eng", "zh-Hans" →
    // "chi_sim"; none for a locale without data.
    [[nodiscard]] static std::optional<QString> tesseractLanguage(const QString &locale);

    [[nodiscard]] int threads() const;

private:
    class Impl;
    std::unique_ptr<Impl> d;
};

} // namespace brivane
