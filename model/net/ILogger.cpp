/*
 * Expands numbered placeholders in one pass from left to right; inserted argument text is not
 * scanned again, so braces inside an argument come out unchanged.
 */
#include "model/net/ILogger.h"

#include <cstddef>

namespace MMO::Common::Utils {

std::string ILogger::Compose(std::string_view format, const LogArgs& args) {
    std::string out;
    out.reserve(format.size() + 16);
    std::size_t i = 0;
    while (i < format.size()) {
        const char c = format[i];
        if (c == '{' && i + 1 < format.size() && format[i + 1] == '{') {
            out += '{';
            i += 2;
            continue;
        }
        if (c == '}' && i + 1 < format.size() && format[i + 1] == '}') {
            out += '}';
            i += 2;
            continue;
        }
        if (c == '{') {
            const std::size_t close = format.find('}', i + 1);
            if (close != std::string_view::npos) {
                std::size_t j = i + 1;
                std::size_t index = 0;
                bool digits = false;
                // The bound keeps index from overflowing on a long run of digits.
                while (j < close && format[j] >= '0' && format[j] <= '9' && index < 1000000) {
                    index = index * 10 + static_cast<std::size_t>(format[j] - '0');
                    digits = true;
                    ++j;
                }
                // With two arguments, "{1:X}" stops at the colon and yields args[1], while "{2}"
                // and "{x}" fail this test and their brace is copied like any other character.
                if (digits && (j == close || format[j] == ',' || format[j] == ':') && index < args.size()) {
                    out += args[index];
                    i = close + 1;
                    continue;
                }
            }
        }
        out += c;
        ++i;
    }
    return out;
}

}  // namespace MMO::Common::Utils
