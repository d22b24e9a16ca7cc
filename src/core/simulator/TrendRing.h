#pragma once
// The last `capacity` samples of a trend graph. Adding a sample costs the same
// whatever the capacity: the oldest one is overwritten in place.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace grix {

class CTrendRing {
public:
    explicit CTrendRing(std::size_t capacity = 2) : capacity_(capacity < 1 ? 1 : capacity) {}

    std::size_t capacity() const { return capacity_; }
    std::size_t size() const { return data_.size(); }

    void push(std::int64_t sample) {
        if (data_.size() < capacity_) {
            data_.push_back(sample);
            return;
        }
        data_[head_] = sample;
        head_ = head_ + 1 == capacity_ ? 0 : head_ + 1;
    }

    // `count` equal samples: only the last `capacity` of them stay.
    void pushRepeated(std::int64_t sample, std::uint64_t count) {
        for (std::uint64_t i = 0; i < count && i < capacity_; ++i)
            push(sample);
    }

    // Oldest first.
    void copyTo(std::vector<std::int64_t> &out) const {
        out.assign(data_.begin() + static_cast<std::ptrdiff_t>(head_), data_.end());
        out.insert(out.end(), data_.begin(), data_.begin() + static_cast<std::ptrdiff_t>(head_));
    }

private:
    std::vector<std::int64_t> data_;
    std::size_t capacity_;
    std::size_t head_ = 0; // the oldest sample once the ring is full
};

} // namespace grix
