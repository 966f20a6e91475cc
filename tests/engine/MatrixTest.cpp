// The sample matrix: a view writes into the matrix it views, and copies and moves keep owned
// elements apart from viewed ones.

#include "engine/Matrix.h"

#include <gtest/gtest.h>

#include <utility>

namespace tillwise {
namespace {

// Each element holds 100 × row + column, so a value names its own place: 205 sits at row 2, column
// 5.
TMatrix Numbered(int rows, int columns) {
    TMatrix m(rows, columns);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j)
            m[i][j] = 100 * i + j;
    return m;
}

TEST(Matrix, AViewReadsAndWritesTheViewedRowsFromItsFirstColumn) {
    TMatrix source = Numbered(3, 10);
    TMatrix view;
    // The view keeps all 3 source rows and takes 3 columns from column 4, so view[i][j] is
    // source[i][4 + j]: view[2][1] reads 205, and view[1][2] writes source[1][6].
    view.ViewOf(source, 4, 3);
    EXPECT_TRUE(view.IsView());
    EXPECT_EQ(view.Rows(), 3);
    EXPECT_EQ(view.Columns(), 3);
    EXPECT_EQ(view[2][1], 205);
    view[1][2] = -1;
    EXPECT_EQ(source[1][6], -1);
    EXPECT_EQ(source[1][7], 107);
    EXPECT_EQ(source[2][6], 206);

    // Resizing gives the view storage of its own, so later writes leave the source alone.
    view.ResizeForOverwrite(2, 2); // ends the loan
    EXPECT_FALSE(view.IsView());
    view[0][0] = -2;
    EXPECT_EQ(source[0][4], 4);
}

TEST(Matrix, CopiesAndMovesKeepOwnedElementsApartAndViewsOnTheirSource) {
    TMatrix original = Numbered(2, 3);
    TMatrix copy = original;
    copy[1][1] = -1;
    EXPECT_EQ(original[1][1], 101);
    TMatrix assigned;
    assigned = original;
    assigned[0][2] = -2;
    EXPECT_EQ(original[0][2], 2);

    // A moved owned matrix keeps the values and stays owned.
    TMatrix moved = std::move(copy);
    EXPECT_EQ(moved[1][1], -1);
    EXPECT_EQ(moved[1][2], 102);
    EXPECT_FALSE(moved.IsView());
    TMatrix moveAssigned;
    moveAssigned = std::move(moved);
    EXPECT_EQ(moveAssigned[0][1], 1);

    TMatrix view;
    view.ViewOf(original, 1, 2);
    // A copy of a view is itself a view of the same source, so its writes land there.
    TMatrix viewCopy = view;
    EXPECT_TRUE(viewCopy.IsView());
    viewCopy[1][0] = -3;
    EXPECT_EQ(original[1][1], -3);
    TMatrix viewMoved = std::move(view);
    viewMoved[0][1] = -4;
    EXPECT_EQ(original[0][2], -4);
}

} // namespace
} // namespace tillwise
