#pragma once
// The state of one compile shared by its stages: the project, the log and
// error count, the style size table, the compile copy and the glyph tables.
#include "core/compiler/Compiler.h"
#include "core/compiler/GlyphTables.h"
#include "core/glyphs/GlyphRasterizer.h"
#include "core/model/Organs.h"

#include <string>
#include <string_view>
#include <vector>

namespace grix {

class CCompilerState {
public:
    CCompilerState(CProject &project, const CompileOptions &options, CompileLog &log, int &errors);

    CProject &project;
    const CompileOptions &options;
    CompileLog &log;
    int &errors;
    StyleSizeTable sizes;
    CGlyphTables tables;
    std::shared_ptr<CFontRasterizer> fontHolder;
    CFontRasterizer &fonts; // draws the image's characters; checked before
    // Compile copy: per picture the header (index 0) and its organs, reordered.
    std::vector<std::vector<std::string>> pictures;
    std::string alarmConverted;
    // Register fields written by the image builder, in offset order.
    std::vector<RegisterBinding> registers;

    // Appends a fault message (UTF-8) and counts it.
    void fault(std::string_view message);
    void note(std::string_view message) { log.append(message); }

    int minSpacing() const { return tables.minSpacing(); }
    int roundUp(int v) const { return tables.roundUp(v); }
    bool isIntegrated() const; // comm device named exactly "一体化机"
    int pictureCount() const;
    int organCount(int picture) const;                     // from the project's header
    const std::string &organ(int picture, int slot) const; // project record
    int keyStyle(int keyIndex) const;                      // 9999 when there is no such key
    int organHeight(std::string_view record) const;
    int availableSpace() const; // bytes the image may take
    int imageLength() const;

    // The checks of compile steps 0 to 2 and the conversion; each reports its
    // faults and returns true when it found none.
    bool displayCheck();
    bool bitmapCheck();
    bool parameterCheck();
    bool convert();
    // Every face and size the image's characters need is installed as the
    // face table names it; a fault per one that is not.
    bool checkFaces();
    bool checkLegibility();
    bool spaceReport(int &length);
};

// Bytes of the statement of an organ type (0 for an unknown type).
int statementSize(int type);

// Encoding of the variable an ordinal names among the candidates; an ordinal
// past the candidates encodes as 0 (the address is then stored as it is).
int variableEncoding(const CProject &project, int kind, bool writableOnly, int ordinal);

// Builds the image into the buffer (kImageBufferSize bytes, 0xFF where
// nothing is written) and returns its length L.
int buildImage(CCompilerState &state, std::vector<unsigned char> &buffer);
// Sum of the bytes 8 .. length-1, modulo 65 536.
unsigned checksum(const std::vector<unsigned char> &buffer, int length);
// The structure listing of a built image, GBK with "\r\n" line ends.
std::string writeListing(const CCompilerState &state, const std::vector<unsigned char> &image);

} // namespace grix
