// A plug-in item menu of 5,000 items from the server double, loaded by the
// item browser's list to the complete state (first page analysed, every
// page sectioned), in turns with the same pages (100, then 300 a page)
// fetched and parsed by a paged loader alone: the "ratio" counter. Once in
// letter order and once in the server's own order (numbered chunks).
#include "BenchMain.h"
#include "BenchServer.h"
#include "RatioInTurns.h"
#include "ServerDouble.h"
#include "ZVServer.h"
#include "ZVSortFlags.h"
#include "ZVXML.h"

#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {
constexpr int kItems = 5000;
const QString kLetters = QStringLiteral("letters");
const QString kServerOrder = QStringLiteral("order");

List menuOf(bool alphabetic)
{
    List items;
    for (int i = 0; i < kItems; ++i) {
        const QChar first = alphabetic ? QChar(u'A' + i * 26 / kItems) : QChar(u'Z' - i % 26);
        items.append(ItemMenuDouble::item(QString::number(i), QStringLiteral("%1 episode %2").arg(first).arg(i), QStringLiteral("audio"), false, true));
    }
    return items;
}

class Fixture {
public:
    Fixture()
    {
        if (!double_.start())
            std::fprintf(stderr, "the server double cannot listen\n");
        double_.itemMenus().setItems(kLetters, QString(), menuOf(true));
        double_.itemMenus().setItems(kServerOrder, QString(), menuOf(false));
        server_ = subscribedServer(double_.address());
    }

    void loadList(const QString& cmd)
    {
        QEventLoop loop;
        const auto done = [&loop](ZVBaseList* l) {
            if (l && (l->state() == ZVBaseList::Complete || l->state() == ZVBaseList::Failed) && !l->isSorting())
                loop.quit();
        };
        list_ = ZVXML::withCommand(cmd, Dict::null(), SortFlag::Unsorted, QString(), ZVBaseList::Action(&target_, done), 100);
        loop.exec();
        benchmark::DoNotOptimize(list_->indexes().size());
        items_ = list_->count();
    }
    void pagesAlone(const QString& cmd)
    {
        fetchPagesAlone(server_, Dict{{QStringLiteral("cmd"), List{cmd, QStringLiteral("items")}}, {QStringLiteral("params"), Dict()}},
                        QStringLiteral("loop_loop"), 100, 300);
    }
    void release() { list_.reset(); }
    int items() const { return items_; }

private:
    ServerDouble double_;
    ZVServer* server_ = nullptr;
    QObject target_;
    std::unique_ptr<ZVXML> list_;
    int items_ = 0;
};

Fixture& fixture()
{
    static auto* f = new Fixture();  // lives for the run, as the server list does
    return *f;
}

void loadOverPagesAlone(benchmark::State& state, const QString& cmd)
{
    ratioInTurns(state, [&] { fixture().loadList(cmd); }, [&] { fixture().pagesAlone(cmd); }, [] { fixture().release(); });
    state.counters["items"] = fixture().items();
}

void BM_LetterMenuOverPagesAlone(benchmark::State& state) { loadOverPagesAlone(state, kLetters); }
BENCHMARK(BM_LetterMenuOverPagesAlone)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ServerOrderMenuOverPagesAlone(benchmark::State& state) { loadOverPagesAlone(state, kServerOrder); }
BENCHMARK(BM_ServerOrderMenuOverPagesAlone)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);
}  // namespace

void benchSetUp(BenchSetUp& setUp)
{
    setUp.privateRoot = true;
    setUp.quietLog = true;
    setUp.prepare = [] { fixture(); };
}
