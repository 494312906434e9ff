// Cutting a fuzzer's input into lines, as a line reader hands them over.
#pragma once
#include <cstddef>
#include <cstdint>

namespace mirefold::test {

// The next line of data from *pos into line (room for max + 1 bytes): at most max bytes, its
// '\n' included when it has one within them, then a terminating zero. Returns its length.
inline std::size_t nextLine(const std::uint8_t* data, std::size_t size, std::size_t* pos, char* line, std::size_t max) {
    std::size_t n = 0;
    while (*pos < size && n < max) {
        char ch = char(data[(*pos)++]);
        line[n++] = ch;
        if (ch == '\n') break;
    }
    line[n] = '\0';
    return n;
}

}  // namespace mirefold::test
