// Every JSON writer of the program gives valid JSON for text that is not
// UTF-8: the writer never stops, and the stray bytes stay visible as \xHH.
#include "core/insight/CrossReference.h"
#include "core/insight/Lint.h"
#include "core/text/Json.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>

using namespace grix;

namespace {

struct Writer {
    const char *what;
    std::function<std::string()> write;
    // Where the damaged text ends up in the parsed output, and what it reads.
    std::function<std::string(const nlohmann::json &)> field;
    std::string expected;
};

TEST(JsonText, EveryWriterEscapesBytesThatAreNotUtf8) {
    const std::vector<Writer> writers{
        {"lint findings",
         [] {
             Finding f{"L010", Severity::Warning, 3, 4, "文本 \"\xB2\xE2\xFF\" 已损坏"};
             return findingsToJson({f});
         },
         [](const nlohmann::json &j) { return j.at(0).at("message").get<std::string>(); },
         "文本 \"\\xB2\\xE2\\xFF\" 已损坏"},
        {"cross-reference rows",
         [] {
             XrefRow r;
             r.address = "D\x80";
             r.type = "\xE4\xB8";
             r.first = "\xED\xA0\x80";
             return xrefToJson({r});
         },
         [](const nlohmann::json &j) {
             const auto &r = j.at(0);
             return r.at("address").get<std::string>() + "|" + r.at("type").get<std::string>() + "|" +
                    r.at("first").get<std::string>();
         },
         "D\\x80|\\xE4\\xB8|\\xED\\xA0\\x80"},
    };
    for (const Writer &w : writers) {
        SCOPED_TRACE(w.what);
        std::string text;
        ASSERT_NO_THROW(text = w.write());
        nlohmann::json parsed;
        ASSERT_NO_THROW(parsed = nlohmann::json::parse(text)) << text;
        EXPECT_EQ(w.field(parsed), w.expected);
    }
}

// The escape agrees with the JSON library's own idea of UTF-8: text it dumps
// stays as it is, text it refuses is changed, and the result is dumped.
TEST(JsonText, EscapeAgreesWithTheLibrarysUtf8) {
    const struct {
        const char *text;
        const char *escaped;
    } cases[] = {
        {"plain", "plain"},
        {"温度 €𝄞", "温度 €𝄞"},
        {"\xFF", "\\xFF"},
        {"\xC0\xAF", "\\xC0\\xAF"},                   // overlong '/'
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},          // a surrogate
        {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"}, // above U+10FFFF
        {"ab\xE6\xB8", "ab\\xE6\\xB8"},               // cut at the end
        {"\xE6\xB8\xA9\xE6", "温\\xE6"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(escapeInvalidUtf8(c.text), c.escaped);
        const bool libraryTakesIt = [&] {
            try {
                (void)nlohmann::json(std::string(c.text)).dump();
                return true;
            } catch (const nlohmann::json::type_error &) {
                return false;
            }
        }();
        EXPECT_EQ(libraryTakesIt, std::string(c.text) == c.escaped);
        EXPECT_NO_THROW((void)nlohmann::json(escapeInvalidUtf8(c.text)).dump());
    }
}

} // namespace
