#pragma once
// An owned, growable run of bytes that leaves what it allocates uninitialised:
// files of up to 2 GiB are read straight into it, so zero-filling first would
// cost a second pass over memory the read overwrites anyway.

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

namespace kelvorin::engine {

class ByteBuffer {
 public:
  ByteBuffer() = default;
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;
  ByteBuffer(ByteBuffer&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  ByteBuffer& operator=(ByteBuffer&& other) noexcept {
    if (this != &other) {
      std::free(data_);
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
      capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
  }
  ~ByteBuffer() { std::free(data_); }

  // False when the memory cannot be had; the buffer is then unchanged.
  bool reserve(std::size_t capacity) {
    if (capacity <= capacity_) return true;
    void* grown = std::realloc(data_, capacity == 0 ? 1 : capacity);
    if (grown == nullptr) return false;
    data_ = static_cast<char*>(grown);
    capacity_ = capacity;
    return true;
  }

  // Appends, growing geometrically; false when out of memory.
  bool append(const char* bytes, std::size_t count) {
    if (count == 0) return true;
    if (size_ + count > capacity_ && !reserve(std::max(capacity_ * 2, size_ + count))) {
      return false;
    }
    std::memcpy(data_ + size_, bytes, count);
    size_ += count;
    return true;
  }

  // Gives back what a decoder over-reserved.
  void shrink_to_fit() {
    if (size_ == capacity_ || size_ == 0) return;
    if (void* smaller = std::realloc(data_, size_)) {
      data_ = static_cast<char*>(smaller);
      capacity_ = size_;
    }
  }

  char* data() { return data_; }
  const char* data() const { return data_; }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  // The caller wrote bytes up to `size` directly (at most the capacity).
  void set_size(std::size_t size) { size_ = size; }
  std::string_view view() const { return {data_, size_}; }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace kelvorin::engine
