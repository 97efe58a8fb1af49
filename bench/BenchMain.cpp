/*
 * Runs a benchmark program in a fixed order: its settings first, then the application object, the
 * state folder, log and fixtures, and last the benchmark library's arguments and runs.
 */
#include "BenchMain.h"

#include "Log.h"
#include "Paths.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Takes argc by reference because Qt keeps that reference for the application's lifetime; a
// by-value copy would dangle on return.
std::unique_ptr<QCoreApplication> makeApplication(BenchSetUp::Application kind, int& argc, char** argv)
{
    if (kind == BenchSetUp::Application::Core)
        return std::make_unique<QCoreApplication>(argc, argv);
    // Must be set before the application is constructed, which is when Qt picks its platform
    // plugin.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (kind == BenchSetUp::Application::Gui)
        return std::make_unique<QGuiApplication>(argc, argv);
    return std::make_unique<QApplication>(argc, argv);
}

} // namespace

int main(int argc, char** argv)
{
    BenchSetUp setUp;
    benchSetUp(setUp);
    const std::unique_ptr<QCoreApplication> app = makeApplication(setUp.application, argc, argv);
    QTemporaryDir home;
    if (setUp.privateRoot)
        Paths::setRoot(home.path());
    if (setUp.quietLog)
        Log::setSink([](const QString&) {});
    if (setUp.prepare)
        setUp.prepare();
    ::benchmark::Initialize(&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
