// BenchMain: the one main of the benchmark programs. Each program says what it
// needs before its benchmarks run by defining benchSetUp(); the main makes the
// application object, does that set-up, then runs what the command line asks.
#pragma once

#include <functional>

struct BenchSetUp {
    // The application object the program's code needs; Gui and Widgets run on the
    // offscreen platform unless QT_QPA_PLATFORM names another.
    enum class Application { Core, Gui, Widgets };
    Application application = Application::Core;
    // The documents and caches of the run in a temporary folder, not the user's.
    bool privateRoot = false;
    // The product's log lines kept out of the figures.
    bool quietLog = false;
    // Runs once the application exists, before the benchmarks: fixtures, benchmarks registered at run time.
    std::function<void()> prepare;
};

// Defined by each benchmark program: fills in what differs from the defaults.
void benchSetUp(BenchSetUp& setUp);
