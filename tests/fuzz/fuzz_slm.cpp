// GRIX.slm from arbitrary bytes: refused or read, never read past the data;
// what reads formats back to the same library, and every item can serve the
// glyph tables of a compile.
#include "core/compiler/GlyphTables.h"
#include "core/libraries/SystemLibrary.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static const grix::StyleSizeTable styles;
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    (void)grix::hasSystemLibraryHeader(bytes);
    auto library = grix::parseSystemLibrary(bytes);
    if (!library)
        return 0;
    if (auto formatted = grix::formatSystemLibrary(*library)) {
        auto again = grix::parseSystemLibrary(*formatted);
        if (!again || *again != *library)
            std::abort();
    }
    // The first items as the download dialog holds them, asked for the glyphs
    // they have.
    for (std::size_t i = 0; i < library->items.size() && i < 4; ++i) {
        const grix::SystemLibraryItem &item = library->items[i];
        grix::SystemGlyphSets sets;
        sets.clearCounts();
        for (std::size_t s = 0; s < item.sets.size() && s < sets.sets.size(); ++s)
            sets.sets[s] = item.sets[s];
        grix::CGlyphTables tables(4, styles, &sets);
        for (const grix::SystemGlyphSet &set : sets.sets)
            for (const grix::SystemGlyph &g : set.glyphs)
                (void)tables.requestGlyph(g.text, g.code, set.width, set.height);
        (void)tables.allocate();
        for (const grix::SystemGlyphSet &set : sets.sets)
            for (const grix::SystemGlyph &g : set.glyphs)
                (void)tables.objectCode(g.text, g.code, set.width, set.height, false);
    }
    return 0;
}
