// A deliberate data race for the ThreadSanitizer run: a worker writes a plain int that a timer
// slot reads on the main thread, inside Qt's event dispatch. Both sides are our code, so the
// run's suppressions of Qt's own races must leave this report standing.
#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <thread>

namespace {
int unguarded = 0;
std::atomic<bool> written{false};  // relaxed: orders nothing, on purpose
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::thread worker([] {
        unguarded = 1;
        written.store(true, std::memory_order_relaxed);
    });
    int seen = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!written.load(std::memory_order_relaxed))
            return;
        seen = unguarded;
        app.quit();
    });
    poll.start(1);
    app.exec();
    worker.join();
    return seen == 1 ? 0 : 1;
}
