#pragma once
// The panel reads the alarm bits a word (16 bits) at a time: the first alarm
// bit must start a word. The alarm dialog and the compile check say the same.
#include <string>
#include <string_view>

namespace grix {

inline bool alarmStartAligned(int start) { return start % 16 == 0; }

// The fault, UTF-8, naming the comm device of the project (GBK name).
std::string alarmStartFault(std::string_view deviceNameGbk);

} // namespace grix
