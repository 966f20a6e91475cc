#pragma once
// A dense matrix of doubles in one contiguous row-major block. m[i] is a pointer to row i, so
// m[i][j] reads like an array of rows while rows stay adjacent in memory for fast inner loops.

#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace tillwise {

// Memory for the large arrays of a run. A run in a new process touches about 10 MB of fresh
// memory; blocks of 1 MB or more are aligned to 2 MB, rounded up to whole 2 MB and offered to the
// kernel for huge pages, so they take one page fault per 2 MB instead of one per 4 KB (where the
// kernel has none to give, they get ordinary pages).
struct LargeBlock {
    static void* Allocate(std::size_t bytes);
    static void Free(void* p, std::size_t bytes);
};

// An allocator whose elements start without a value unless one is given, so that a matrix about
// to be overwritten is not first filled with zeros (a pass over all of its memory for nothing).
template <typename T> struct UninitialisedAllocator : std::allocator<T> {
    template <typename U> struct rebind { using other = UninitialisedAllocator<U>; };
    UninitialisedAllocator() = default;
    T* allocate(std::size_t n) { return static_cast<T*>(LargeBlock::Allocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) { LargeBlock::Free(p, n * sizeof(T)); }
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
    // A copy of a matrix owns a copy of its elements; a copy of a view views the same elements.
    TMatrix(const TMatrix& other)
        : rows_(other.rows_), columns_(other.columns_), stride_(other.stride_),
          owned_(other.owned_), values_(other.values_) {
        data_ = owned_ ? values_.data() : other.data_;
    }
    TMatrix(TMatrix&& other) noexcept
        : rows_(other.rows_), columns_(other.columns_), stride_(other.stride_),
          owned_(other.owned_), values_(std::move(other.values_)) {
        data_ = owned_ ? values_.data() : other.data_;
        other.Reset();
    }
    TMatrix& operator=(const TMatrix& other) {
        if (this != &other) {
            TMatrix copy(other);
            *this = std::move(copy);
        }
        return *this;
    }
    TMatrix& operator=(TMatrix&& other) noexcept {
        if (this != &other) {
            rows_ = other.rows_;
            columns_ = other.columns_;
            stride_ = other.stride_;
            owned_ = other.owned_;
            values_ = std::move(other.values_);
            data_ = owned_ ? values_.data() : other.data_;
            other.Reset();
        }
        return *this;
    }

    // Every element becomes 0, whatever the matrix held before.
    void Resize(int rows, int columns) {
        SetShape(rows, columns);
        values_.assign(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(columns_), 0.0);
        data_ = values_.data();
    }
    // For a matrix whose elements are all written before they are read: the new shape without
    // zeroing, keeping the memory the matrix already has when it is large enough. The elements'
    // values are unspecified until written.
    void ResizeForOverwrite(int rows, int columns) {
        SetShape(rows, columns);
        values_.clear(); // so that growing copies nothing
        values_.resize(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(columns_));
        data_ = values_.data();
    }
    // Lends this matrix the elements of another: row i becomes row i of `source` from column
    // `firstColumn` on, `columns` wide, so what is written here is written into `source`. The
    // source must keep its shape and outlive the loan; Resize, ResizeForOverwrite or Free end it.
    // The matrix gives up memory of its own.
    void ViewOf(TMatrix& source, int firstColumn, int columns) {
        rows_ = source.rows_;
        columns_ = columns;
        stride_ = source.stride_;
        data_ = source.data_ + firstColumn;
        owned_ = false;
        values_.clear();
        values_.shrink_to_fit();
    }
    void Free() {
        values_.clear();
        values_.shrink_to_fit();
        Reset();
    }

    int Rows() const { return rows_; }
    int Columns() const { return columns_; }
    bool Empty() const { return rows_ == 0 || columns_ == 0; }
    // Whether the elements are another matrix's (see ViewOf).
    bool IsView() const { return !owned_; }

    double* operator[](int row) { return data_ + Offset(row); }
    const double* operator[](int row) const { return data_ + Offset(row); }

private:
    void SetShape(int rows, int columns) {
        rows_ = rows < 0 ? 0 : rows;
        columns_ = columns < 0 ? 0 : columns;
        stride_ = static_cast<std::size_t>(columns_);
        owned_ = true;
    }
    // Empty and owning, its memory left as it is.
    void Reset() {
        SetShape(0, 0);
        data_ = values_.data();
    }
    std::size_t Offset(int row) const { return static_cast<std::size_t>(row) * stride_; }

    int rows_ = 0;
    int columns_ = 0;
    std::size_t stride_ = 0; // elements from one row to the next
    bool owned_ = true;      // false: the elements are another matrix's (ViewOf)
    std::vector<double, UninitialisedAllocator<double>> values_;
    double* data_ = nullptr; // the first element: of values_, or of the matrix viewed
};

} // namespace tillwise
