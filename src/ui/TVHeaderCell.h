// TVHeaderCell: a pool of reusable header views by identifier. A new view is
// in use; views in use that left their view hierarchy are freed for reuse
// and dequeued again. The pool owns no view: one out of its superview stays
// whoever took it out, and a destroyed view leaves the pool.
#pragma once

#include "View.h"
#include "Weak.h"

#include <QList>
#include <QString>

class TVHeaderCell;

class TVHeaderCellDelegate {
public:
    virtual ~TVHeaderCellDelegate() = default;
    virtual void cellWillBeReused(TVHeaderCell* /*cell*/, const QString& /*identifier*/) {}
};

class TVHeaderCell : public View {
    Q_OBJECT
public:
    TVHeaderCell(const Rect& frame, const QString& reuseIdentifier);
    ~TVHeaderCell() override;

    QString reuseIdentifier() const { return identifier_; }
    TVHeaderCellDelegate* delegate() const { return delegate_.get(); }
    void setDelegate(TVHeaderCellDelegate* delegate) { delegate_.reset(delegate); }

    // A free view of the identifier, now in use; none when there is none free.
    static TVHeaderCell* dequeueReusableCellWithIdentifier(const QString& identifier);
    // The view in use with the tag, or none.
    static TVHeaderCell* findHeaderWithCellIdentifier(const QString& identifier, int tag);
    static QList<TVHeaderCell*> usedHeadersForCellIdentifier(const QString& identifier);
    // Views in use that are in no view hierarchy any more become free (their delegates told first).
    static void reuseCellsWithIdentifier(const QString& identifier, View* view = nullptr);

private:
    QString identifier_;
    Weak<TVHeaderCellDelegate> delegate_;
};
