#include "core/compiler/CompileLog.h"

#include "core/text/Gbk.h"

namespace grix {

void CompileLog::append(std::string_view utf8) { gbk_ += grix::gbk(utf8); }

std::string CompileLog::utf8() const { return gbkToUtf8Lossy(gbk_); }

} // namespace grix
