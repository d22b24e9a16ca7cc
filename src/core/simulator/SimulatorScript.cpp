/*
 * Runs a line-based test script against a panel simulator. Each line is cut at '#', split into
 * words and run as one of the commands press, set, wait, expect or render. The first failure
 * returns the outcome with the line number, a printable message and exit code 1 (an expectation
 * not met or a link fault) or 2 (bad usage or input). Notes the panel logs, but not its writes, go
 * to `onNote` as they appear. While the panel is linked, expect, render and press poll the
 * controller first.
 */
#include "core/simulator/SimulatorScript.h"

#include <charconv>
#include <cmath>
#include <sstream>

namespace grix {

namespace {

// Splits on any whitespace through a stream; a blank line gives an empty vector.
std::vector<std::string> words(std::string_view line) {
    std::istringstream in{std::string(line)};
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// Succeeds only when the whole text is consumed: "", "12x" and values out of int64 range fail.
bool parseInt(const std::string &text, std::int64_t &out) {
    const char *end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

// Decimal seconds, "1.5" or "1e7"; no hex, no infinity.
bool parseSeconds(const std::string &text, double &out) {
    const char *end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out, std::chars_format::general);
    return ec == std::errc() && ptr == end && std::isfinite(out) && out >= 0 && out <= 1e7;
}

// Length of the UTF-8 sequence at `at`, or 0 when it is not one.
std::size_t utf8Length(std::string_view text, std::size_t at) {
    unsigned char c = static_cast<unsigned char>(text[at]);
    // Lead byte 0xC2–0xDF gives 2, 0xE0–0xEF gives 3 and 0xF0–0xF4 gives 4; the following bytes
    // must then be 10xxxxxx and lie inside the text.
    std::size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    if (n == 0 || at + n > text.size())
        return 0;
    for (std::size_t i = 1; i < n; ++i)
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80)
            return 0;
    return n;
}

std::string pictureName(const CPanelSimulator &panel) {
    // The 0-based index is shown 1-based, so index 2 reads "picture 3".
    return panel.picture() == CPanelSimulator::kAlarmPicture ? "the alarm picture"
                                                             : "picture " + std::to_string(panel.picture() + 1);
}

} // namespace

// Control bytes, DEL and any byte that does not start a whole UTF-8 sequence become \xHH, so a tab
// becomes "\x09"; whole sequences are copied unchanged.
std::string printableText(std::string_view text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t n = c >= 0x80 ? utf8Length(text, i) : (c < 0x20 || c == 0x7F ? 0 : 1);
        if (n == 0) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 0xF];
            ++i;
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
    }
    return out;
}

ScriptOutcome runSimulatorScript(CPanelSimulator &panel, std::string_view script,
                                 const std::function<Status(const std::string &, const std::string &)> &writeFile,
                                 const std::function<void(int, const std::string &)> &onNote) {
    ScriptOutcome outcome;
    int number = 0;
    // Counts the log entries already examined, so each note is passed on once, tagged with the
    // line being run.
    std::size_t notesTold = 0;
    auto tellNotes = [&] {
        const auto &log = panel.log();
        for (; notesTold < log.size(); ++notesTold)
            if (!log[notesTold].write && onNote)
                onNote(number, log[notesTold].text);
    };
    tellNotes();
    auto fail = [&](int code, const std::string &what) {
        // Passes on pending notes first, so they arrive before the failure is reported.
        tellNotes();
        outcome.exitCode = code;
        outcome.line = number;
        outcome.message = printableText(what);
        return outcome;
    };
    if (script.substr(0, 3) == "\xEF\xBB\xBF") // a byte-order mark some editors write
        script.remove_prefix(3);
    std::size_t pos = 0;
    // A last line with no newline sets pos to size+1, which ends the loop after that line. A
    // trailing newline gives one empty final line, which is skipped.
    while (pos <= script.size()) {
        std::size_t eol = script.find('\n', pos);
        std::string_view line = script.substr(pos, eol == std::string_view::npos ? script.npos : eol - pos);
        pos = eol == std::string_view::npos ? script.size() + 1 : eol + 1;
        ++number;
        // A '#' cuts the line even in the middle of a word.
        if (std::size_t hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        auto w = words(line);
        if (w.empty())
            continue;
        const std::string &cmd = w[0];
        // On a link, what the controller holds now; a fault ends the script.
        auto linkFailed = [&](const Status &st) { return fail(1, "link: " + st.message()); };
        // Polls first so these commands see what the controller holds now.
        if (panel.linked() && (cmd == "expect" || cmd == "render" || cmd == "press"))
            if (Status st = panel.poll(); !st)
                return linkFailed(st);
        auto usage = [&](const char *form) { return fail(2, "usage: " + std::string(form)); };
        if (cmd == "press") {
            if (w.size() != 2)
                return usage("press KEY");
            int key = panel.keyIndex(w[1]);
            if (key < 0)
                return fail(2, "unknown key \"" + w[1] + "\"");
            panel.press(key);
        } else if (cmd == "set") {
            if (w.size() != 3)
                return usage("set VAR VALUE");
            auto at = panel.memory().parse(w[1]);
            if (!at)
                return fail(2, at.message());
            std::int64_t v = 0;
            if (!parseInt(w[2], v))
                return fail(2, "\"" + w[2] + "\" is not a whole number");
            if (Status st = panel.set(*at, v); !st)
                return panel.linkFault() ? linkFailed(st) : fail(2, st.message());
        } else if (cmd == "wait") {
            double seconds = 0;
            if (w.size() != 2 || !parseSeconds(w[1], seconds))
                return usage("wait SECONDS");
            // Seconds become rounded milliseconds, so 1.5 becomes 1500. A link runs in real time,
            // while a simulated panel just jumps ahead.
            if (!panel.linked())
                panel.advance(std::llround(seconds * 1000));
            else if (Status st = panel.runLive(std::llround(seconds * 1000)); !st)
                return linkFailed(st);
        } else if (cmd == "expect" && w.size() == 3 && w[1] == "picture") {
            std::int64_t n = 0;
            bool alarm = w[2] == "alarm";
            if (!alarm && (!parseInt(w[2], n) || n < 1))
                return fail(2, "\"" + w[2] + "\" is not a picture number");
            bool holds = alarm ? panel.picture() == CPanelSimulator::kAlarmPicture : panel.picture() + 1 == n;
            if (!holds)
                return fail(1, "expect picture " + w[2] + ": the panel shows " + pictureName(panel));
            ++outcome.expects;
        } else if (cmd == "expect") {
            if (w.size() != 3)
                return usage("expect picture N | expect VAR VALUE");
            auto at = panel.memory().parse(w[1]);
            if (!at)
                return fail(2, at.message());
            std::int64_t want = 0;
            if (!parseInt(w[2], want))
                return fail(2, "\"" + w[2] + "\" is not a whole number");
            // Brings the unit's current value into memory before it is read.
            if (Status st = panel.memory().fetch({*at}); !st)
                return linkFailed(st);
            // A unit holds bits: -1 and 65535 are the same 16 bits.
            std::int64_t raw = panel.memory().read(*at, 1, false), sign = panel.memory().read(*at, 1, true);
            if (want != raw && want != sign)
                return fail(1, "expect " + w[1] + " " + w[2] + ": found " + std::to_string(raw == sign ? raw : sign));
            ++outcome.expects;
        } else if (cmd == "render") {
            if (w.size() != 2)
                return usage("render FILE.png");
            if (Status st = writeFile(w[1], encodePng(panel.screen(), 1, true)); !st)
                return fail(2, st.message());
        } else {
            return fail(2, "unknown command \"" + cmd + "\"");
        }
        // Any command that leaves a link fault showing ends the script with exit 1.
        if (panel.linkFault())
            return fail(1, "link: " + linkFaultText(panel.linkFault()));
        tellNotes();
    }
    return outcome;
}

} // namespace grix
