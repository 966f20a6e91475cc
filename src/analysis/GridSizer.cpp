/*
 * An event filter on a table's viewport that turns drags on cell borders into column widths and
 * row heights, for a table whose headers are hidden. The headers still hold each section's
 * position and size in viewport coordinates, and HitAt uses them to find the border under the
 * mouse. A left press on a border records the section, the start coordinate and the start size.
 * Each move while dragging sets the new size, and a release or double click ends the drag. Column
 * borders are only taken in the top row and row borders only in the left column.
 */
#include "analysis/GridSizer.h"

#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTableView>

#include <algorithm>

namespace tillwise {

TGridSizer::TGridSizer(QTableView& table) : QObject(&table), table_(table) {
    // Without mouse tracking, MouseMove arrives only while a button is held, so the sizing cursor
    // could not follow a hovering mouse.
    table_.viewport()->setMouseTracking(true);
    table_.viewport()->installEventFilter(this);
}

// Column borders are tested before row borders, so in the top-left cell a point near both resolves
// to the column.
TGridSizer::Hit TGridSizer::HitAt(const QPoint& position) const {
    const QHeaderView& columns = *table_.horizontalHeader();
    const QHeaderView& rows = *table_.verticalHeader();
    // The top row: the right borders of the columns.
    if (rows.count() > 0 && position.y() < rows.sectionViewportPosition(0) + rows.sectionSize(0))
        for (int c = 0; c < columns.count(); ++c) {
            const int right = columns.sectionViewportPosition(c) + columns.sectionSize(c);
            // A border grips within kGrip pixels on either side: a right edge at x = 340 grips x
            // from 337 to 343.
            if (std::abs(position.x() - right) <= kGrip)
                return {Edge::Column, c};
        }
    // The left column: the bottom borders of the rows.
    if (columns.count() > 0 &&
        position.x() < columns.sectionViewportPosition(0) + columns.sectionSize(0))
        for (int r = 0; r < rows.count(); ++r) {
            const int bottom = rows.sectionViewportPosition(r) + rows.sectionSize(r);
            if (std::abs(position.y() - bottom) <= kGrip)
                return {Edge::Row, r};
        }
    // The default Hit, Edge::None with section -1, means no border is under the mouse.
    return {};
}

bool TGridSizer::eventFilter(QObject* watched, QEvent* event) {
    // Events of any other object pass straight through.
    if (watched != table_.viewport())
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint at = mouse->position().toPoint();
        const Hit hit = HitAt(at);
        // A press away from every border, or with another button, falls through to the table so
        // ordinary clicks still reach it.
        if (mouse->button() != Qt::LeftButton || hit.edge == Edge::None)
            break;
        dragging_ = hit;
        // Only the coordinate along the sizing axis is kept, because the new size is the start
        // size plus the distance moved along it.
        dragStart_ = hit.edge == Edge::Column ? at.x() : at.y();
        sizeAtStart_ = hit.edge == Edge::Column ? table_.columnWidth(hit.section)
                                                : table_.rowHeight(hit.section);
        return true;
    }
    case QEvent::MouseMove: {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        // When no drag is in progress only the cursor changes, and the move still reaches the
        // table.
        if (dragging_.edge == Edge::None) {
            const Edge over = HitAt(at).edge;
            if (over == Edge::None)
                table_.viewport()->unsetCursor();
            else
                table_.viewport()->setCursor(over == Edge::Column ? Qt::SplitHCursor
                                                                  : Qt::SplitVCursor);
            break;
        }
        const int moved = (dragging_.edge == Edge::Column ? at.x() : at.y()) - dragStart_;
        // Column 1 at 105 pixels with the drag starting at x = 445: the mouse at x = 545 gives
        // 205, and at x = 345 gives max(4, 5) = 5; anything further left stays at 4.
        const int size = std::max(kMinimumSize, sizeAtStart_ + moved);
        if (dragging_.edge == Edge::Column)
            table_.setColumnWidth(dragging_.section, size);
        else
            table_.setRowHeight(dragging_.section, size);
        return true;
    }
    // Either event ends a drag in progress and is consumed; with no drag they pass on to the
    // table.
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        if (dragging_.edge != Edge::None) {
            dragging_ = {};
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tillwise
