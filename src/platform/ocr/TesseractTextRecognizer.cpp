#include "platform/ocr/TesseractTextRecognizer.h"

#include "platform/ocr/TextBands.h"

#include <QHash>
#include <QThread>

#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <list>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace brivane {

namespace {

constexpr int maximumDefaultThreads = 4;
// Remembered bands: enough for two full screens of the default band height.
constexpr std::size_t rememberedBandLimit = 64;

// Tesseract is built with OpenMP; its own threads make it slower than running several
// single-threaded engines side by side. The OpenMP runtime reads OMP_THREAD_LIMIT when the
// program loads, before any of our code runs, so the variable set here only reaches
// child processes; what keeps an engine on one thread is allowing no active parallel
// level on each thread that runs one.
void limitOpenMpThreadsOfProcess()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (qEnvironmentVariableIsEmpty("OMP_THREAD_LIMIT"))
            qputenv("OMP_THREAD_LIMIT", "1");
    });
}

// Tesseract's remarks ("Estimating resolution as …", "Empty page!!") would go to the
// program's standard error on every read; they are dropped. Where they go is a setting of
// the whole process, not of an engine: given to each engine's Init, it was written again
// while another thread's engine was loading and reading it. It is written once, before the
// first engine loads.
void dropTesseractRemarksOfProcess()
{
    static std::once_flag once;
    std::call_once(once, [] {
        tesseract::TessBaseAPI settings;
        settings.SetVariable("debug_file", "/dev/null");
    });
}

void limitOpenMpThreadsOfThisThread()
{
    omp_set_max_active_levels(0);
}

struct EngineDeleter {
    void operator()(tesseract::TessBaseAPI *api) const
    {
        api->End();
        delete api;
    }
};
using Engine = std::unique_ptr<tesseract::TessBaseAPI, EngineDeleter>;

bool cancelRequested(void *stopToken, int)
{
    return static_cast<const std::stop_token *>(stopToken)->stop_requested();
}

TextRecognitionError cancelledError()
{
    return {QStringLiteral("Text recognition was cancelled.")};
}

// A line found in a band, in the band's pixel coordinates (y down).
struct BandLine {
    QString text;
    float confidence = 0;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// The rows of one band, the key under which its lines are remembered.
struct BandPixels {
    QString language;
    int width = 0;
    int height = 0;
    QByteArray rows;

    bool operator==(const BandPixels &) const = default;
};

BandPixels bandPixels(const QImage &grey, const TextBand &band, const QString &language)
{
    BandPixels pixels {
        language, grey.width(), band.height, QByteArray(qsizetype(grey.width()) * band.height, Qt::Uninitialized)};
    for (int y = 0; y < band.height; ++y)
        std::memcpy(pixels.rows.data() + qsizetype(y) * grey.width(), grey.constScanLine(band.top + y),
            static_cast<std::size_t>(grey.width()));
    return pixels;
}

std::size_t hashOf(const BandPixels &pixels)
{
    return qHashMulti(0, pixels.language, pixels.width, pixels.height, pixels.rows);
}

} // namespace

class TesseractTextRecognizer::Impl
{
public:
    explicit Impl(Options options)
        : options(std::move(options))
    {
        threadCount = this->options.threads > 0 ? this->options.threads
                                                : std::clamp(QThread::idealThreadCount(), 1, maximumDefaultThreads);
    }

    std::expected<Engine, TextRecognitionError> acquire(const QString &language)
    {
        {
            const std::lock_guard lock(mutex);
            auto &pool = idle[language];
            if (!pool.empty()) {
                Engine engine = std::move(pool.back());
                pool.pop_back();
                return engine;
            }
        }
        Engine engine(new tesseract::TessBaseAPI);
        // No dictionary (language correction off): screen text is code and names as
        // often as words. Without the ratings matrix the recogniser loads no word lists.
        std::vector<std::string> names {"lstm_use_matrix"};
        std::vector<std::string> values {"0"};
        const QByteArray path = options.dataPath.toLocal8Bit();
        if (engine->Init(path.isEmpty() ? nullptr : path.constData(), language.toLatin1().constData(),
                tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values, false)
            != 0) {
            return std::unexpected(TextRecognitionError {
                QStringLiteral("Text recognition data for \"%1\" is not installed.").arg(language)});
        }
        engine->SetPageSegMode(tesseract::PSM_AUTO);
        return engine;
    }

    void release(const QString &language, Engine engine)
    {
        const std::lock_guard lock(mutex);
        idle[language].push_back(std::move(engine));
    }

    std::optional<QList<BandLine>> remembered(const BandPixels &pixels, std::size_t hash)
    {
        const std::lock_guard lock(mutex);
        for (auto it = bands.begin(); it != bands.end(); ++it) {
            if (it->hash == hash && it->pixels == pixels) {
                bands.splice(bands.begin(), bands, it);
                return it->lines;
            }
        }
        return std::nullopt;
    }

    void remember(BandPixels pixels, std::size_t hash, QList<BandLine> lines)
    {
        const std::lock_guard lock(mutex);
        bands.push_front(RememberedBand {hash, std::move(pixels), std::move(lines)});
        if (bands.size() > rememberedBandLimit)
            bands.pop_back();
    }

    struct RememberedBand {
        std::size_t hash = 0;
        BandPixels pixels;
        QList<BandLine> lines;
    };

    // A band whose lines are not remembered and must be read.
    struct PendingBand {
        qsizetype index = 0;
        BandPixels pixels;
        std::size_t hash = 0;
    };

    // Fills in the lines of the bands read recently; gives the others.
    std::vector<PendingBand> takeRememberedBands(const QImage &grey, const QList<TextBand> &bands,
        const QString &language, std::vector<QList<BandLine>> &bandLines);
    // Reads the pending bands side by side and fills in their lines; the first failure.
    std::optional<TextRecognitionError> readBands(std::vector<PendingBand> &pending, const QString &language,
        const std::stop_token &stop, std::vector<QList<BandLine>> &bandLines);

    Options options;
    int threadCount = 1;
    std::mutex mutex;
    std::map<QString, std::vector<Engine>> idle;
    std::list<RememberedBand> bands; // most recently used first
};

TesseractTextRecognizer::TesseractTextRecognizer()
    : TesseractTextRecognizer(Options {})
{ }

TesseractTextRecognizer::TesseractTextRecognizer(Options options)
    : d(std::make_unique<Impl>(std::move(options)))
{
    limitOpenMpThreadsOfProcess();
    dropTesseractRemarksOfProcess();
}

TesseractTextRecognizer::~TesseractTextRecognizer() = default;

int TesseractTextRecognizer::threads() const
{
    return d->threadCount;
}

std::optional<QString> TesseractTextRecognizer::tesseractLanguage(const QString &locale)
{
    if (locale == QStringLiteral("en-US"))
        return QStringLiteral("eng");
    if (locale == QStringLiteral("zh-Hans"))
        return QStringLiteral("chi_sim");
    return std::nullopt;
}

namespace {

// Dark text on a light background reads best: a mostly dark screen is inverted once here;
// light text in dark parts of a light screen is left to the engine, which tries a line
// inverted when it reads badly.
QImage readableGrey(const QImage &image)
{
    QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    if (dominantGrey(grey) < 128)
        grey.invertPixels();
    return grey;
}

// The text lines the engine finds in one band, in the band's pixels.
std::expected<QList<BandLine>, TextRecognitionError> readBand(
    tesseract::TessBaseAPI &engine, const BandPixels &pixels, const std::stop_token &stop)
{
    engine.SetImage(reinterpret_cast<const unsigned char *>(pixels.rows.constData()), pixels.width, pixels.height, 1,
        pixels.width);
    tesseract::ETEXT_DESC monitor;
    monitor.cancel = &cancelRequested;
    monitor.cancel_this = const_cast<std::stop_token *>(&stop);
    if (engine.Recognize(&monitor) != 0 || stop.stop_requested())
        return std::unexpected(
            stop.stop_requested() ? cancelledError() : TextRecognitionError {QStringLiteral("Text recognition failed.")});
    QList<BandLine> found;
    std::unique_ptr<tesseract::ResultIterator> it(engine.GetIterator());
    if (!it)
        return found;
    do {
        std::unique_ptr<char[]> utf8(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
        if (!utf8 || !it->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom))
            continue;
        const QString text = QString::fromUtf8(utf8.get()).trimmed();
        if (text.isEmpty())
            continue;
        found.append(BandLine {text, std::clamp(it->Confidence(tesseract::RIL_TEXTLINE) / 100.0f, 0.0f, 1.0f), left,
            top, right - left, bottom - top});
    } while (it->Next(tesseract::RIL_TEXTLINE));
    return found;
}

// The bands' lines as lines of the whole image, with boxes in normalised lower-left
// coordinates.
QList<ScreenTextLine> imageLines(const QList<TextBand> &bands, const std::vector<QList<BandLine>> &bandLines, QSize size)
{
    const double width = size.width();
    const double height = size.height();
    QList<ScreenTextLine> lines;
    for (qsizetype index = 0; index < bands.size(); ++index) {
        for (const BandLine &line : bandLines[static_cast<std::size_t>(index)]) {
            const int top = bands[index].top + line.top;
            lines.append(ScreenTextLine {line.text, line.confidence,
                NormalizedRect {
                    line.left / width, 1.0 - (top + line.height) / height, line.width / width, line.height / height}});
        }
    }
    return lines;
}

} // namespace

std::vector<TesseractTextRecognizer::Impl::PendingBand> TesseractTextRecognizer::Impl::takeRememberedBands(
    const QImage &grey, const QList<TextBand> &bands, const QString &language, std::vector<QList<BandLine>> &bandLines)
{
    std::vector<PendingBand> pending;
    for (qsizetype index = 0; index < bands.size(); ++index) {
        BandPixels pixels = bandPixels(grey, bands[index], language);
        const std::size_t hash = hashOf(pixels);
        if (options.rememberBands) {
            if (auto lines = remembered(pixels, hash)) {
                bandLines[static_cast<std::size_t>(index)] = std::move(*lines);
                continue;
            }
        }
        pending.push_back(PendingBand {index, std::move(pixels), hash});
    }
    return pending;
}

std::optional<TextRecognitionError> TesseractTextRecognizer::Impl::readBands(std::vector<PendingBand> &pending,
    const QString &language, const std::stop_token &stop, std::vector<QList<BandLine>> &bandLines)
{
    std::atomic<std::size_t> next {0};
    std::mutex failureMutex;
    std::optional<TextRecognitionError> failure;
    const auto fail = [&](TextRecognitionError error) {
        const std::lock_guard lock(failureMutex);
        if (!failure)
            failure = std::move(error);
    };

    // Each thread takes an engine and reads the next unread band until none is left.
    const auto work = [&] {
        limitOpenMpThreadsOfThisThread();
        auto engine = acquire(language);
        if (!engine) {
            fail(engine.error());
            return;
        }
        for (std::size_t item = next++; item < pending.size(); item = next++) {
            if (stop.stop_requested()) {
                fail(cancelledError());
                break;
            }
            PendingBand &band = pending[item];
            auto found = readBand(**engine, band.pixels, stop);
            if (!found) {
                fail(found.error());
                break;
            }
            bandLines[static_cast<std::size_t>(band.index)] = *found;
            if (options.rememberBands)
                remember(std::move(band.pixels), band.hash, std::move(*found));
        }
        (*engine)->Clear();
        release(language, std::move(*engine));
    };

    const int helpers = int(std::min<std::size_t>(static_cast<std::size_t>(threadCount), pending.size())) - 1;
    std::vector<std::jthread> threads;
    for (int i = 0; i < helpers; ++i)
        threads.emplace_back(work);
    if (!pending.empty())
        work();
    threads.clear(); // joins
    return failure;
}

std::expected<QList<ScreenTextLine>, TextRecognitionError> TesseractTextRecognizer::recognize(
    const QImage &image, const QString &language, std::stop_token stop)
{
    const std::optional<QString> tessLanguage = tesseractLanguage(language);
    if (!tessLanguage)
        return std::unexpected(
            TextRecognitionError {QStringLiteral("Text recognition for %1 is unavailable.").arg(language)});
    if (image.isNull())
        return QList<ScreenTextLine> {};

    const QImage grey = readableGrey(image);
    const QList<TextBand> bands = splitIntoTextBands(grey, d->options.bandHeight);
    std::vector<QList<BandLine>> bandLines(static_cast<std::size_t>(bands.size()));
    std::vector<Impl::PendingBand> pending = d->takeRememberedBands(grey, bands, *tessLanguage, bandLines);
    if (auto failure = d->readBands(pending, *tessLanguage, stop, bandLines))
        return std::unexpected(*failure);
    return imageLines(bands, bandLines, grey.size());
}

} // namespace brivane
