/*
 * Keeps the compile log as GBK bytes, converting UTF-8 messages on append; it remembers the first
 * fault line and converts the whole log back for display.
 */
#include "core/compiler/CompileLog.h"

#include "core/text/Gbk.h"

namespace grix {

void CompileLog::append(std::string_view utf8) { gbk_ += grix::gbk(utf8); }

void CompileLog::appendFault(std::string_view utf8) {
    append(utf8);
    if (firstFault_.empty()) {
        std::string_view line = utf8.substr(0, utf8.find("\r\n"));
        firstFault_.assign(line.data(), line.size());
    }
}

std::string CompileLog::utf8() const { return gbkToUtf8Lossy(gbk_); }

} // namespace grix
