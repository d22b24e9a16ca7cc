/*
 * Builds the fault for an unaligned alarm start, naming the project's device.
 */
#include "core/compiler/AlarmRule.h"

#include "core/text/Gbk.h"

namespace grix {

std::string alarmStartFault(std::string_view deviceNameGbk) {
    return gbkToUtf8Lossy(deviceNameGbk) + "报警关联地址必须能被16整除!";
}

} // namespace grix
