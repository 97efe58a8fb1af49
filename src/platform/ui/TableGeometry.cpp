/*
 * Lays out a table as running sums, so that positions can be looked up without asking the outline
 * again. build() walks the sections once, storing each one's top, its row offsets and the number
 * of rows before it. Heights are never negative, so these sequences never decrease, and the
 * lookups by position or flat index rely on that for their binary searches. Paths and section
 * numbers out of range yield 0, -1 or an empty path rather than an error.
 */
#include "TableGeometry.h"

#include <algorithm>
#include <cmath>

namespace {
// Turns NaN, infinities and negative heights into 0; a single one of them would otherwise spoil
// every later offset and the sorted order.
double sane(double v) { return std::isfinite(v) && v > 0 ? v : 0; }
}

void TableGeometry::clear()
{
    sections_.clear();
    tableHeader_ = tableFooter_ = height_ = 0;
    totalRows_ = 0;
}

void TableGeometry::build(const Outline& outline)
{
    clear();
    tableHeader_ = sane(outline.tableHeader);
    tableFooter_ = sane(outline.tableFooter);
    // A missing callback counts as no sections, and a negative count is raised to 0 before it
    // becomes a size.
    const int n = std::max(0, outline.sections ? outline.sections() : 0);
    sections_.resize(size_t(n));
    double y = tableHeader_;
    int flat = 0;
    for (int s = 0; s < n; ++s) {
        Section& sec = sections_[size_t(s)];
        sec.top = y;
        sec.header = sane(outline.headerHeight ? outline.headerHeight(s) : 0);
        sec.footer = sane(outline.footerHeight ? outline.footerHeight(s) : 0);
        const int rows = std::max(0, outline.rows ? outline.rows(s) : 0);
        // One extra entry holds the end of the last row, so heights of 44, 0 and 44 give 0, 44,
        // 44, 88, and any row's height is the difference of two neighbours.
        sec.rowTops.resize(size_t(rows) + 1);
        sec.firstFlat = flat;
        double r = 0;
        for (int i = 0; i < rows; ++i) {
            sec.rowTops[size_t(i)] = r;
            r += sane(outline.rowHeight ? outline.rowHeight(IndexPath(s, i)) : 44);
        }
        sec.rowTops[size_t(rows)] = r;
        flat += rows;
        // bottom() adds up the header, the rows and the footer, so it is right only once the last
        // entry of rowTops is set.
        y = sec.bottom();
    }
    totalRows_ = flat;
    height_ = y + tableFooter_;
}

int TableGeometry::rowCount(int section) const
{
    return section >= 0 && section < sectionCount() ? sections_[size_t(section)].rows() : 0;
}

bool TableGeometry::contains(const IndexPath& p) const
{
    return p.length() >= 2 && p.row() >= 0 && p.row() < rowCount(p.section());
}

double TableGeometry::sectionTop(int s) const { return s >= 0 && s < sectionCount() ? sections_[size_t(s)].top : 0; }
double TableGeometry::sectionBottom(int s) const { return s >= 0 && s < sectionCount() ? sections_[size_t(s)].bottom() : 0; }
double TableGeometry::headerHeight(int s) const { return s >= 0 && s < sectionCount() ? sections_[size_t(s)].header : 0; }
double TableGeometry::footerHeight(int s) const { return s >= 0 && s < sectionCount() ? sections_[size_t(s)].footer : 0; }

double TableGeometry::footerTop(int s) const
{
    if (s < 0 || s >= sectionCount())
        return 0;
    const Section& sec = sections_[size_t(s)];
    return sec.rowsTop() + sec.rowsHeight();
}

double TableGeometry::rowTop(const IndexPath& p) const
{
    if (!contains(p))
        return 0;
    const Section& sec = sections_[size_t(p.section())];
    return sec.rowsTop() + sec.rowTops[size_t(p.row())];
}

double TableGeometry::rowHeight(const IndexPath& p) const
{
    if (!contains(p))
        return 0;
    const Section& sec = sections_[size_t(p.section())];
    return sec.rowTops[size_t(p.row()) + 1] - sec.rowTops[size_t(p.row())];
}

int TableGeometry::sectionAtY(double y) const
{
    if (sections_.empty())
        return -1;
    // Finds the first section that starts below y and steps back one. A y past the last section
    // still gives the last one, so callers check the lower edge themselves; a y above the first
    // section gives -1.
    auto it = std::upper_bound(sections_.begin(), sections_.end(), y, [](double v, const Section& s) { return v < s.top; });
    if (it == sections_.begin())
        return -1;
    return int(std::distance(sections_.begin(), it)) - 1;
}

IndexPath TableGeometry::rowAtY(double y) const
{
    const int s = sectionAtY(y);
    if (s < 0)
        return IndexPath();
    const Section& sec = sections_[size_t(s)];
    const double local = y - sec.rowsTop();
    // A y on the section's header or footer belongs to no row.
    if (local < 0 || local >= sec.rowsHeight())
        return IndexPath();
    // With offsets 0, 44, 44, 88 and local 44, the first larger entry is at 3, so the row is 2: a
    // row without height is never hit.
    auto it = std::upper_bound(sec.rowTops.begin(), sec.rowTops.end(), local);
    const int row = int(std::distance(sec.rowTops.begin(), it)) - 1;
    if (row < 0 || row >= sec.rows())
        return IndexPath();
    return IndexPath(s, row);
}

std::pair<int, int> TableGeometry::sectionsBetween(double top, double bottom) const
{
    if (sections_.empty() || bottom <= top)
        return {0, -1};
    int first = std::max(0, sectionAtY(top));
    // The range excludes its bottom, so a section starting exactly there must not count; the small
    // step back keeps it out.
    int last = sectionAtY(bottom - 1e-6);
    if (last < 0)
        return {0, -1};
    // Passes over sections that end at or above top. If none remain, first ends up greater than
    // last, which callers' loops treat as empty, like {0, -1}.
    while (first <= last && sections_[size_t(first)].bottom() <= top)
        ++first;
    return {first, last};
}

std::vector<IndexPath> TableGeometry::rowsBetween(double top, double bottom) const
{
    std::vector<IndexPath> out;
    const auto [first, last] = sectionsBetween(top, bottom);
    for (int s = first; s <= last; ++s) {
        const Section& sec = sections_[size_t(s)];
        const int rows = sec.rows();
        if (rows == 0)
            continue;
        // Moves the range into the section's own row offsets, where the first row starts at 0.
        const double lo = top - sec.rowsTop();
        const double hi = bottom - sec.rowsTop();
        if (hi <= 0 || lo >= sec.rowsHeight())
            continue;
        auto it = std::upper_bound(sec.rowTops.begin(), sec.rowTops.end(), std::max(0.0, lo));
        int r = std::max(0, int(std::distance(sec.rowTops.begin(), it)) - 1);
        for (; r < rows && sec.rowTops[size_t(r)] < hi; ++r) {
            // Leaves out rows without height, which cover nothing, and a row that ends exactly at
            // top.
            if (sec.rowTops[size_t(r) + 1] > lo && sec.rowTops[size_t(r) + 1] > sec.rowTops[size_t(r)])
                out.emplace_back(s, r);
        }
    }
    return out;
}

int TableGeometry::flatIndex(const IndexPath& p) const
{
    if (!contains(p))
        return -1;
    return sections_[size_t(p.section())].firstFlat + p.row();
}

IndexPath TableGeometry::pathForFlatIndex(int flat) const
{
    if (flat < 0 || flat >= totalRows_)
        return IndexPath();
    // Picks the last section whose first flat index is not beyond flat. With row counts 3, 0, 2
    // the first indexes are 0, 3, 3, so flat 3 lands on section 2, row 0.
    auto it = std::upper_bound(sections_.begin(), sections_.end(), flat, [](int v, const Section& s) { return v < s.firstFlat; });
    int s = int(std::distance(sections_.begin(), it)) - 1;
    while (s >= 0 && sections_[size_t(s)].rows() == 0)
        --s;
    // Sections without rows share their first flat index with the next one.
    for (int k = std::max(0, s); k < sectionCount(); ++k) {
        const Section& sec = sections_[size_t(k)];
        if (flat >= sec.firstFlat && flat < sec.firstFlat + sec.rows())
            return IndexPath(k, flat - sec.firstFlat);
    }
    return IndexPath();
}
