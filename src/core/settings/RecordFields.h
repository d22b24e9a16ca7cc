#pragma once
// Settings records are fixed-position numeric fields mapped onto the members
// of a plain struct; one table per record drives both reading and writing.
#include "core/model/Organs.h"

#include <array>
#include <string>
#include <string_view>

namespace grix {

template <typename T> struct RecordField {
    OrganField field;
    int T::*member;
};

// Fields beyond a short record read as 0.
template <typename T, std::size_t N>
void parseRecordFields(std::string_view record, const std::array<RecordField<T>, N> &fields, T &out) {
    for (const RecordField<T> &f : fields)
        out.*f.member = getField(record, f.field);
}

// Values are clamped into their field widths, so the record keeps its length.
template <typename T, std::size_t N>
std::string formatRecordFields(const T &value, const std::array<RecordField<T>, N> &fields) {
    std::string r;
    for (const RecordField<T> &f : fields)
        setField(r, f.field, value.*f.member);
    return r;
}

} // namespace grix
