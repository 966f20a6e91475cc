#pragma once
// TGridSizer: lets the user size the rows and columns of a table whose headers are hidden, as a
// grid with sizing allowed does: dragging a column's right border in the top row sizes that
// column, dragging a row's bottom border in the left column sizes that row. Over a border the
// mouse shows the sizing cursor.

#include <QObject>

class QTableView;

namespace tillwise {

class TGridSizer final : public QObject {
public:
    // Watches the table's viewport; the sizer belongs to the table.
    explicit TGridSizer(QTableView& table);

    // How near a border, in pixels, the mouse sizes instead of clicking.
    static constexpr int kGrip = 3;
    static constexpr int kMinimumSize = 4;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Edge { None, Column, Row };
    struct Hit {
        Edge edge = Edge::None;
        int section = -1;
    };
    Hit HitAt(const QPoint& position) const;

    QTableView& table_;
    Hit dragging_;
    int dragStart_ = 0;
    int sizeAtStart_ = 0;
};

} // namespace tillwise
