#pragma once
// Storage shared by the grids of floats, ints and bytes: width x height
// elements, rows one after the other (element (col, row) at col + row * width).
// A wrong index is refused (reads give 0, writes are ignored), and so is a
// second Create() without Free().
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

template <typename T>
class BasicMatrix {
public:
    // Largest number of elements a grid may hold.
    static constexpr std::uint64_t MAX_ELEMENTS = (std::uint64_t{1} << 30) - 1;

    virtual ~BasicMatrix() = default;

    // Allocates width x height zeros; false when the grid already holds data
    // or the size is too large.
    bool Create(unsigned width, unsigned height) {
        if (!m_data.empty() || m_width != 0 || m_height != 0) return false;
        std::uint64_t count = std::uint64_t{width} * height;
        if (count > MAX_ELEMENTS) return false;
        try {
            m_data.assign(static_cast<size_t>(count), T{});
        } catch (const std::bad_alloc&) {
            return false;
        }
        m_width = width;
        m_height = height;
        return true;
    }

    bool SetAt(T value, int col, int row) {
        if (!Inside(col, row)) return false;
        m_data[Index(col, row)] = value;
        return true;
    }

    T GetAt(int col, int row) const { return Inside(col, row) ? m_data[Index(col, row)] : T{}; }

    // First element of a row; null for a row outside the grid.
    T* GetRow(int row) {
        if (row < 0 || static_cast<unsigned>(row) >= m_height || m_width == 0) return nullptr;
        return m_data.data() + static_cast<size_t>(row) * m_width;
    }

    void Free() {
        m_width = 0;
        m_height = 0;
        m_data.clear();
        m_data.shrink_to_fit();
    }

    unsigned GetWidth() const { return m_width; }
    unsigned GetHeight() const { return m_height; }

private:
    bool Inside(int col, int row) const {
        return col >= 0 && row >= 0 && static_cast<unsigned>(col) < m_width && static_cast<unsigned>(row) < m_height;
    }
    size_t Index(int col, int row) const { return static_cast<size_t>(col) + static_cast<size_t>(row) * m_width; }

    unsigned m_width = 0;
    unsigned m_height = 0;
    std::vector<T> m_data;
};
