#pragma once
// An array of trivially copyable values that grows in place where it can: its
// block is resized with realloc, which moves a large block by remapping its
// pages rather than copying them, as std::basic_string and std::vector cannot.
// As in a string, a zero value follows the last one wherever there is a block,
// so that the values can go to a system call that reads up to a NUL.

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <string_view>
#include <type_traits>
#include <utility>

namespace components {

// Where the array's block comes from: the C heap.
struct HeapMemory {
    static void* Resize(void* block, std::size_t bytes) noexcept { return std::realloc(block, bytes); }
    static void Free(void* block) noexcept { std::free(block); }
};

template <class T, class Memory = HeapMemory>
class GrowingArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    GrowingArray() noexcept = default;
    GrowingArray(const GrowingArray&) = delete;
    GrowingArray& operator=(const GrowingArray&) = delete;
    GrowingArray(GrowingArray&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0))
    {
    }
    GrowingArray& operator=(GrowingArray&& other) noexcept
    {
        GrowingArray(std::move(other)).swap(*this);
        return *this;
    }
    ~GrowingArray() { Memory::Free(data_); }

    void swap(GrowingArray& other) noexcept
    {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }

    T* data() noexcept { return data_; }
    const T* data() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }
    std::size_t capacity() const noexcept { return capacity_; }
    bool empty() const noexcept { return size_ == 0; }
    T& operator[](std::size_t i) noexcept { return data_[i]; }
    const T& operator[](std::size_t i) const noexcept { return data_[i]; }
    const T& back() const noexcept { return data_[size_ - 1]; }
    operator std::basic_string_view<T>() const noexcept { return {data_, size_}; }

    // Raises std::bad_alloc, and keeps the contents, where the memory is refused.
    void reserve(std::size_t capacity)
    {
        if (capacity <= capacity_)
            return;
        if (capacity >= std::numeric_limits<std::size_t>::max() / sizeof(T))
            throw std::bad_alloc();
        void* const block = Memory::Resize(data_, (capacity + 1) * sizeof(T));
        if (!block)
            throw std::bad_alloc();
        data_ = static_cast<T*>(block);
        capacity_ = capacity;
        Terminate();
    }

    // Room for `count` more, grown as appending grows it.
    void reserve_more(std::size_t count)
    {
        if (count > capacity_ - size_)
            Grow(Added(count));
    }

    void push_back(T value)
    {
        if (size_ == capacity_)
            Grow(size_ + 1);
        data_[size_++] = value;
        Terminate();
    }

    void append(const T* values, std::size_t count)
    {
        if (count > capacity_ - size_)
            Grow(Added(count));
        if (count != 0)
            std::memmove(data_ + size_, values, count * sizeof(T));
        size_ += count;
        Terminate();
    }
    void append(std::basic_string_view<T> values) { append(values.data(), values.size()); }

    // Shrinks, or grows by copies of `value`.
    void resize(std::size_t size, T value = T())
    {
        if (size > size_) {
            reserve(size);
            std::fill(data_ + size_, data_ + size, value);
        }
        size_ = size;
        Terminate();
    }
    void clear() noexcept
    {
        size_ = 0;
        Terminate();
    }

    // [at, at + removed) becomes `values`, which may lie in the array.
    void replace(std::size_t at, std::size_t removed, const T* values, std::size_t count)
    {
        // `values` may lie in what moves, or in a block that grows away, so it
        // goes through a copy.
        const std::less<const T*> before;
        if (count != 0 && before(values, data_ + size_) && !before(values + count, data_ + 1)) {
            GrowingArray copy;
            copy.append(values, count);
            replace(at, removed, copy.data(), count);
            return;
        }
        // Grown where it lies, as appending grows it: a large block moves by its
        // pages, and the first keystroke into a long text copies nothing twice.
        if (count > removed && count - removed > capacity_ - size_)
            Grow(Added(count - removed));
        if (size_ - at - removed != 0)
            std::memmove(data_ + at + count, data_ + at + removed, (size_ - at - removed) * sizeof(T));
        if (count != 0)
            std::memmove(data_ + at, values, count * sizeof(T));
        size_ = size_ - removed + count;
        Terminate();
    }
    void replace(std::size_t at, std::size_t removed, std::basic_string_view<T> values)
    {
        replace(at, removed, values.data(), values.size());
    }

private:
    std::size_t Added(std::size_t count) const
    {
        if (count > std::numeric_limits<std::size_t>::max() - size_)
            throw std::bad_alloc();
        return size_ + count;
    }
    // Doubling, as the standard containers grow, and never faster.
    std::size_t Grown(std::size_t needed) const noexcept
    {
        return std::max(needed, capacity_ <= std::numeric_limits<std::size_t>::max() / 2 ? 2 * capacity_ : needed);
    }
    void Grow(std::size_t needed) { reserve(Grown(needed)); }
    void Terminate() noexcept
    {
        if (data_)
            data_[size_] = T();
    }

    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace components
