#pragma once
// A dense matrix of doubles in one contiguous row-major block. m[i] is a pointer to row i, so
// m[i][j] reads like an array of rows while rows stay adjacent in memory for fast inner loops.

#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace tillwise {

// An allocator whose elements start without a value unless one is given, so that a matrix about
// to be overwritten is not first filled with zeros (a pass over all of its memory for nothing).
template <typename T> struct UninitialisedAllocator : std::allocator<T> {
    template <typename U> struct rebind { using other = UninitialisedAllocator<U>; };
    UninitialisedAllocator() = default;
    template <typename U> UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
    template <typename U> void construct(U* place) noexcept { ::new (static_cast<void*>(place)) U; }
    template <typename U, typename... Arguments>
    void construct(U* place, Arguments&&... arguments) {
        ::new (static_cast<void*>(place)) U(std::forward<Arguments>(arguments)...);
    }
};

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
    // For a matrix whose elements are all written before they are read: the new shape without
    // zeroing, keeping the memory the matrix already has when it is large enough. The elements'
    // values are unspecified until written.
    void ResizeForOverwrite(int rows, int columns) {
        rows_ = rows < 0 ? 0 : rows;
        columns_ = columns < 0 ? 0 : columns;
        values_.clear(); // so that growing copies nothing
        values_.resize(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(columns_));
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
    std::vector<double, UninitialisedAllocator<double>> values_;
};

} // namespace tillwise
