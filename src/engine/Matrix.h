#pragma once
// A dense matrix of doubles in one contiguous row-major block. m[i] is a pointer to row i, so
// m[i][j] reads like an array of rows while rows stay adjacent in memory for fast inner loops.

#include <cstddef>
#include <vector>

namespace tillwise {

class TMatrix {
public:
    TMatrix() = default;
    TMatrix(int rows, int columns) { Resize(rows, columns); }

    // Every element becomes 0, whatever the matrix held before.
    void Resize(int rows, int columns) {
        rows_ = rows < 0 ? 0 : rows;
        columns_ = columns < 0 ? 0 : columns;
        values_.assign(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(columns_), 0.0);
    }
    void Free() {
        rows_ = columns_ = 0;
        values_.clear();
        values_.shrink_to_fit();
    }

    int Rows() const { return rows_; }
    int Columns() const { return columns_; }
    bool Empty() const { return values_.empty(); }

    double* operator[](int row) { return values_.data() + Offset(row); }
    const double* operator[](int row) const { return values_.data() + Offset(row); }

private:
    std::size_t Offset(int row) const {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_);
    }

    int rows_ = 0;
    int columns_ = 0;
    std::vector<double> values_;
};

} // namespace tillwise
