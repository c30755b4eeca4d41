// Recognition of a dense 1536×1000 code screen through the Tesseract layer.
// Run: build/dev/bench/ScreenTextRecognitionBench (prefix "taskset -c 0,1" for two cores).
#include "platform/ocr/TesseractTextRecognizer.h"

#include <QDebug>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

using namespace brivane;

// The 32 template rows are repeated to 64 and cut to 54. Rows 32–53 therefore repeat templates
// 0–21. The static lambda builds the list only once.
const QStringList &codeLines()
{
    static const QStringList lines = [] {
        const QStringList templates {
            QStringLiteral("def merge_intervals(intervals: list[list[int]]) -> list[list[int]]:"),
            QStringLiteral("    intervals.sort(key=lambda pair: pair[0])"),
            QStringLiteral("    merged = [intervals[0]] if intervals else []"),
            QStringLiteral("    for start, end in intervals[1:]:"),
            QStringLiteral("        if start <= merged[-1][1]:"),
            QStringLiteral("            merged[-1][1] = max(merged[-1][1], end)  # overlapping ranges collapse"),
            QStringLiteral("        else:"),
            QStringLiteral("            merged.append([start, end])"),
            QStringLiteral("    return merged"),
            QStringLiteral(""),
            QStringLiteral("class LeastRecentlyUsedCache:"),
            QStringLiteral("    def __init__(self, capacity: int) -> None:"),
            QStringLiteral("        self.capacity = capacity"),
            QStringLiteral("        self.entries: OrderedDict[str, bytes] = OrderedDict()"),
            QStringLiteral("    def get(self, key: str) -> bytes | None:"),
            QStringLiteral("        if key not in self.entries: return None"),
            QStringLiteral("        self.entries.move_to_end(key)"),
            QStringLiteral("        return self.entries[key]"),
            QStringLiteral("    def put(self, key: str, value: bytes) -> None:"),
            QStringLiteral("        self.entries[key] = value; self.entries.move_to_end(key)"),
            QStringLiteral("        while len(self.entries) > self.capacity: self.entries.popitem(last=False)"),
            QStringLiteral(""),
            QStringLiteral("static int binary_search(const std::vector<int> &values, int target) {"),
            QStringLiteral("    int low = 0, high = static_cast<int>(values.size()) - 1;"),
            QStringLiteral("    while (low <= high) {"),
            QStringLiteral("        const int middle = low + (high - low) / 2;"),
            QStringLiteral("        if (values[middle] == target) return middle;"),
            QStringLiteral("        if (values[middle] < target) low = middle + 1; else high = middle - 1;"),
            QStringLiteral("    }"),
            QStringLiteral("    return -1; // Constraints: 1 <= n <= 100000, values sorted ascending"),
            QStringLiteral("}"),
            QStringLiteral(""),
        };
        QStringList all;
        while (all.size() < 54)
            all.append(templates);
        all.resize(54);
        return all;
    }();
    return lines;
}

// A light editor theme: a side bar of file names, a gutter of line numbers and two
// columns of code, 54 rows of 13 px monospace text. `edit` replaces one row of the left
// column, standing in for the user typing between two reads.
QImage denseCodeScreen(const QString &edit = {})
{
    // The screen is 1536 × 1000 RGB32 with a 200 px side bar. Rows sit 18 px apart from baseline
    // 16, so the last row's baseline is 16 + 53 × 18 = 970, inside the image.
    QImage image(1536, 1000, QImage::Format_RGB32);
    image.fill(QColor(250, 250, 248));
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(13);
    painter.setFont(font);
    const int lineHeight = 18;
    painter.fillRect(0, 0, 200, 1000, QColor(236, 238, 241));
    for (int row = 0; row < 54; ++row) {
        const int baseline = 16 + row * lineHeight;
        painter.setPen(QColor(60, 60, 70));
        // Only the first 30 rows get a file name in the side bar; the rest of the bar stays empty.
        if (row < 30)
            painter.drawText(
                12, baseline, QStringLiteral("src/module_%1/handler.py").arg(row, 2, 10, QLatin1Char('0')));
        painter.setPen(QColor(140, 140, 150));
        // The gutter shows one-based row numbers, right-justified to three characters.
        painter.drawText(210, baseline, QString::number(row + 1).rightJustified(3));
        painter.setPen(QColor(30, 30, 40));
        // With an edit, row 21 of the left column shows it in place of the template. The right
        // column shows row (row + 17) % 54; for example, row 40 shows row 3.
        painter.drawText(250, baseline, row == 21 && !edit.isEmpty() ? edit : codeLines()[row]);
        painter.drawText(900, baseline, codeLines()[(row + 17) % 54]);
    }
    return image;
}

// Splits on runs of non-identifier characters and keeps words of three or more characters.
// "pair[0])" yields only "pair". As a set, it ignores order and repeats.
QSet<QString> words(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[^A-Za-z0-9_]+"));
    QSet<QString> set;
    for (const QString &word : text.split(separators, Qt::SkipEmptyParts))
        if (word.size() >= 3)
            set.insert(word);
    return set;
}

// Mirrors what `denseCodeScreen()` draws without an edit, except the gutter numbers. Those are at
// most two digits, so `words` would drop them anyway.
QString truthText()
{
    QStringList parts;
    for (int row = 0; row < 54; ++row) {
        if (row < 30)
            parts << QStringLiteral("src/module_%1/handler.py").arg(row, 2, 10, QLatin1Char('0'));
        parts << codeLines()[row] << codeLines()[(row + 17) % 54];
    }
    return parts.join(QLatin1Char('\n'));
}

QString joined(const QList<ScreenTextLine> &lines)
{
    QStringList texts;
    for (const ScreenTextLine &line : lines)
        texts << line.text;
    return texts.join(QLatin1Char('\n'));
}

// Recall is the share of distinct truth words found in the recognized text. Extra or misread words
// do not lower it; only missing ones do.
double wordRecall(const QList<ScreenTextLine> &lines)
{
    const QSet<QString> truth = words(truthText());
    // `intersect` changes its object in place, so it runs on a copy of `truth`.
    return double(QSet<QString>(truth).intersect(words(joined(lines))).size()) / double(truth.size());
}

TesseractTextRecognizer::Options options(int threads, int bandHeight, bool remember)
{
    TesseractTextRecognizer::Options options;
    options.threads = threads;
    options.bandHeight = bandHeight;
    options.rememberBands = remember;
    return options;
}

// The reference: the whole screen on one engine, no bands.
void wholeScreenOnOneEngine(benchmark::State &state)
{
    // One thread and a band height far above the 1000 px image, so the whole screen is read as a
    // single band.
    TesseractTextRecognizer recognizer(options(1, 1 << 20, false));
    const QImage screen = denseCodeScreen();
    std::stop_source stop;
    (void)recognizer.recognize(screen, QStringLiteral("en-US"), stop.get_token()); // engines load once
    QList<ScreenTextLine> lines;
    // A failed read becomes an empty list, which reports 0 lines and a recall of 0.
    for (auto _ : state)
        lines = recognizer.recognize(screen, QStringLiteral("en-US"), stop.get_token())
                    .value_or(QList<ScreenTextLine> {});
    state.counters["lines"] = double(lines.size());
    state.counters["word_recall"] = wordRecall(lines);
}
// Reports wall time, and measures CPU time across all threads of the process. This shows both the
// speed-up from parallel bands and their total cost.
BENCHMARK(wholeScreenOnOneEngine)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// A screen never seen before, its bands read side by side.
void newScreenInBands(benchmark::State &state)
{
    // `state.range(0)` is the thread count, set by the Args below, with 160 px bands.
    TesseractTextRecognizer recognizer(options(int(state.range(0)), 160, false));
    const QImage screen = denseCodeScreen();
    std::stop_source stop;
    (void)recognizer.recognize(screen, QStringLiteral("en-US"), stop.get_token());
    QList<ScreenTextLine> lines;
    for (auto _ : state)
        lines = recognizer.recognize(screen, QStringLiteral("en-US"), stop.get_token())
                    .value_or(QList<ScreenTextLine> {});
    state.counters["lines"] = double(lines.size());
    state.counters["word_recall"] = wordRecall(lines);
}
// Runs once with 2 threads and once with 4.
BENCHMARK(newScreenInBands)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The live case: the screen was read before and one line changed since. Only the band
// holding the change is read again; the text must equal a fresh read of the new screen.
void editedScreen(benchmark::State &state)
{
    // `recognizer` keeps its bands between calls. `fresh` does not, and serves only to produce the
    // reference read after the loop.
    TesseractTextRecognizer recognizer(options(int(state.range(0)), 160, true));
    TesseractTextRecognizer fresh(options(int(state.range(0)), 160, false));
    std::stop_source stop;
    (void)recognizer.recognize(denseCodeScreen(), QStringLiteral("en-US"), stop.get_token());
    int edit = 0;
    QImage screen;
    QList<ScreenTextLine> lines;
    for (auto _ : state) {
        // Painting the edited screen is kept out of the timing.
        state.PauseTiming();
        // The revision number changes every iteration, so each timed read sees row 21 differ from
        // the previous read.
        screen = denseCodeScreen(QStringLiteral("        self.entries[key] = value  # revision %1").arg(++edit));
        state.ResumeTiming();
        lines = recognizer.recognize(screen, QStringLiteral("en-US"), stop.get_token())
                    .value_or(QList<ScreenTextLine> {});
    }
    // Only the last screen is checked. The counter is 0 if the fresh read fails or its lines
    // differ.
    const auto reference = fresh.recognize(screen, QStringLiteral("en-US"), stop.get_token());
    state.counters["same_as_fresh_read"] = reference && *reference == lines ? 1 : 0;
    state.counters["lines"] = double(lines.size());
}
BENCHMARK(editedScreen)->Arg(2)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc > 2 && QString::fromLocal8Bit(argv[1]) == QStringLiteral("--save-screen")) {
        return denseCodeScreen().save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
