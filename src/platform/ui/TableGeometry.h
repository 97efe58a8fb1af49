// TableGeometry: where each section's header, rows and footer lie in a
// table's content, found by binary search (a table of many rows asks it for
// the few rows in view).
#pragma once

#include "IndexPath.h"

#include <functional>
#include <utility>
#include <vector>

class TableGeometry {
public:
    struct Outline {
        std::function<int()> sections;
        std::function<int(int)> rows;
        std::function<double(const IndexPath&)> rowHeight;
        std::function<double(int)> headerHeight;
        std::function<double(int)> footerHeight;
        double tableHeader = 0;
        double tableFooter = 0;
    };

    void build(const Outline& outline);
    void clear();

    int sectionCount() const { return int(sections_.size()); }
    int rowCount(int section) const;
    bool contains(const IndexPath& path) const;
    int totalRows() const { return totalRows_; }

    double contentHeight() const { return height_; }
    double tableHeaderHeight() const { return tableHeader_; }
    double tableFooterTop() const { return height_ - tableFooter_; }
    double sectionTop(int section) const;
    double sectionBottom(int section) const;
    double headerHeight(int section) const;
    double footerHeight(int section) const;
    double footerTop(int section) const;
    double rowTop(const IndexPath& path) const;
    double rowHeight(const IndexPath& path) const;

    // The row whose span holds y, or none.
    IndexPath rowAtY(double y) const;
    // Every row that overlaps [top, bottom), in order.
    std::vector<IndexPath> rowsBetween(double top, double bottom) const;
    // Sections that overlap [top, bottom).
    std::pair<int, int> sectionsBetween(double top, double bottom) const;
    // Flat position among all rows, and back.
    int flatIndex(const IndexPath& path) const;
    IndexPath pathForFlatIndex(int flat) const;

private:
    struct Section {
        double top = 0;
        double header = 0;
        double footer = 0;
        std::vector<double> rowTops;  // rows + 1 entries, from the first row's top
        int firstFlat = 0;
        double rowsTop() const { return top + header; }
        double rowsHeight() const { return rowTops.empty() ? 0 : rowTops.back(); }
        double bottom() const { return top + header + rowsHeight() + footer; }
        int rows() const { return rowTops.empty() ? 0 : int(rowTops.size()) - 1; }
    };
    int sectionAtY(double y) const;

    std::vector<Section> sections_;
    double tableHeader_ = 0;
    double tableFooter_ = 0;
    double height_ = 0;
    int totalRows_ = 0;
};
