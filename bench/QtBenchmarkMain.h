#pragma once

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace brivane {

// The body of main() for benchmarks that need an event loop: awaited work comes back
// through it, as in the application. Benchmarks of widgets pass QApplication.
template <class Application = QCoreApplication> int qtBenchmarkMain(int argc, char **argv)
{
    Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace brivane
