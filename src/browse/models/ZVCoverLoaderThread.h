// ZVCoverLoaderThread: the one thread the cover loaders do their disk and
// decoding work on, started on first use and kept until the application
// object goes. Work is handed to it by run(); results go back by toMain().
// Either way a job sees all its sender did before handing it over; what it
// captures should be its own copies (texts, bytes, images), not shared items.
#pragma once

#include <QObject>

#include <functional>

class QThread;

class ZVCoverLoaderThread {
public:
    // Runs the job on the cover-loader thread, after the jobs handed to it before.
    static void run(std::function<void()> job);
    // Runs the function on the main thread at its next pass (from any thread).
    static void toMain(std::function<void()> fn);
    static QThread* thread();
    static bool isCurrent();
};
