// NPSmallPlaylistCellContent: one playlist row drawn by one view: the
// number, the title and the artist, and the mark of the playing entry.
#pragma once

#include "Font.h"
#include "Value.h"
#include "View.h"

class NPSmallPlaylistCellContent : public View {
    Q_OBJECT
public:
    explicit NPSmallPlaylistCellContent(const Rect& frame = Rect());

    Dict dataset() const { return dataset_; }
    void setDataset(const Dict& entry) { dataset_ = entry; }
    bool current() const { return current_; }
    void setCurrent(bool current) { current_ = current; }
    int row() const { return row_; }
    void setRow(int row) { row_ = row; }

    void drawRect(QPainter& painter, const Rect& rect) override;

    // The title's font for a width: bold 14, shrunk to fit down to 12 (and cut in the middle beyond that).
    static Font titleFont(const QString& title, qreal width);

private:
    Dict dataset_ = Dict::null();
    bool current_ = false;
    int row_ = 0;
};
