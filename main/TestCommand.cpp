/*
 * Parses one slash command and stores its value in a global setting. The letter is accepted in
 * either case, and values are checked before they are stored, so a rejected command changes
 * nothing.
 */
#include <cctype>
#include <string>

#include "main/main.h"

namespace dk {

namespace {
// The decimal number after "/X=": false when there is none or it has other characters.
bool command_number(const std::string& com, long& n) {
    // Twelve characters leave at most nine digits, so n stays below 1,000,000,000 and fits a
    // 32-bit long.
    if (com.size() < 4 || com.size() > 12) return false;
    n = 0;
    for (size_t i = 3; i < com.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(com[i]))) return false;
        n = n * 10 + (com[i] - '0');
    }
    return true;
}
}  // namespace

// Checks one configuration command and applies it: 1 accepted, 0 rejected.
int TestCommand(const std::string& com) {
    if (com.size() < 2 || com[0] != '/') return 0;
    const int letter = std::toupper(static_cast<unsigned char>(com[1]));
    if (letter == 'B') {
        Mono = 1;
        return 1;
    }
    if (com.size() < 3 || com[2] != '=') return 0;
    long n = 0;
    switch (letter) {
        case 'M':
            if (!command_number(com, n) || n < 1 || n > 1000) return 0;
            MouseDelay = static_cast<int16_t>(n);
            return 1;
        case 'D':
            // A character from 0x80 up is stored as a negative number, for example 0xB3 as -77;
            // "/D=" alone stores 0.
            DelimChar = com.size() > 3 ? static_cast<int16_t>(static_cast<signed char>(com[3])) : 0;
            return 1;
        case 'P':
            OutPath = com.substr(3);
            return 1;
        case 'G':
            GRFPath = com.substr(3);
            return 1;
        case 'L':
            if (!command_number(com, n) || n > 7) return 0;
            LLConv = static_cast<int16_t>(n);
            return 1;
        case 'N':
            if (!command_number(com, n) || n > 12) return 0;
            FD_NameLen = static_cast<int16_t>(n);
            return 1;
        default: return 0;
    }
}

}  // namespace dk
