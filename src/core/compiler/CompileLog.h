#pragma once
// The compile log: the exact GBK bytes of the compile and download messages
// (the download protocol cuts it by byte lengths), with a UTF-8 view for
// display.
#include <string>
#include <string_view>

namespace grix {

class CompileLog {
public:
    void clear() {
        gbk_.clear();
        firstFault_.clear();
    }
    // Appends a message given in UTF-8 (the program's own texts); it is
    // converted once, here.
    void append(std::string_view utf8);
    // Appends bytes that are already GBK (project texts).
    void appendGbk(std::string_view gbkBytes) { gbk_.append(gbkBytes); }
    // Appends a message of a fault; the first one is kept (UTF-8, without
    // its line end) for places that show one reason.
    void appendFault(std::string_view utf8);
    const std::string &firstFault() const { return firstFault_; }
    const std::string &gbk() const { return gbk_; }
    std::string utf8() const;
    std::size_t size() const { return gbk_.size(); }

private:
    std::string gbk_;
    std::string firstFault_;
};

} // namespace grix
