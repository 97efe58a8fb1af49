// Table speed, offscreen: frames per second while a table of 10,000 rows with
// image cells scrolls from top to bottom, and the time to the first paint of
// a screen with 500 rows.
#include "BenchMain.h"
#include "Image.h"
#include "ImageView.h"
#include "Label.h"
#include "NavigationController.h"
#include "Scheduler.h"
#include "ScreenWindow.h"
#include "TableViewController.h"
#include "Window.h"

#include <QCoreApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <memory>

namespace {
// A list screen of the kind the library shows: cover, title and detail per row.
class CoverList : public TableViewController {
public:
    explicit CoverList(int rows) : rows_(rows)
    {
        setTitle(QStringLiteral("Albums"));
        QImage cover(88, 88, QImage::Format_RGB32);
        cover.fill(QColor(40, 80, 140));
        cover_ = Image::fromImage(cover, 2.0);
    }
    int tableViewNumberOfRowsInSection(TableView*, int) override { return rows_; }
    TableViewCell* tableViewCellForRowAtIndexPath(TableView* table, const IndexPath& p) override
    {
        TableViewCell* cell = table->dequeueReusableCellWithIdentifier(QStringLiteral("Cell"));
        if (!cell)
            cell = new TableViewCell(TableViewCell::Style::Subtitle, QStringLiteral("Cell"));
        cell->textLabel()->setText(QStringLiteral("Album number %1 with a long title").arg(p.row()));
        cell->detailTextLabel()->setText(QStringLiteral("Artist %1").arg(p.row() % 97));
        cell->imageView()->setImage(cover_);
        cell->setAccessoryType(TableViewCell::AccessoryType::DisclosureIndicator);
        return cell;
    }

private:
    int rows_;
    Image cover_;
};

struct ListScreen : ScreenWindow {
    CoverList* list;

    explicit ListScreen(int rows) : list(new CoverList(rows)) { show(list); }
};

constexpr qreal kStep = 48;  // points per frame: a brisk flick
constexpr int kRows = 10000;

void BM_ScrollTenThousandRowsWithImages(benchmark::State& state)
{
    ListScreen screen(kRows);
    screen.paint();
    TableView* table = screen.list->tableView();
    const qreal step = kStep;
    const qreal bottom = table->maximumContentOffset().y();
    qreal y = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        y += step;
        if (y > bottom)
            y = 0;
        table->setContentOffset(Point(0, y));
        screen.paint();
        ++frames;
    }
    state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    state.counters["rows"] = kRows;
}
// One pass from the top to the bottom of the list.
BENCHMARK(BM_ScrollTenThousandRowsWithImages)->Unit(benchmark::kMillisecond)->Iterations(int64_t(kRows * 44 / kStep));

void BM_FirstPaintOfFiveHundredRows(benchmark::State& state)
{
    for (auto _ : state) {
        auto screen = std::make_unique<ListScreen>(500);
        screen->paint();
        state.PauseTiming();
        screen.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstPaintOfFiveHundredRows)->Unit(benchmark::kMillisecond);
}

void benchSetUp(BenchSetUp& setUp)
{
    setUp.application = BenchSetUp::Application::Widgets;
}
