#include "core/scanning/scan_key_char.h"

#include <QKeyEvent>

namespace {

struct UsKey {
    quint32 code;
    char plain;
    char shifted;
};

#if !defined(Q_OS_MACOS)
// Physical keys by their Linux input code, which is also the PC set-1 scan code for every key here:
// the main block and the keypad. The keypad gives the same character with or without Shift.
// clang-format off
constexpr UsKey kUsKeys[] = {
    { 2, '1', '!' }, { 3, '2', '@' }, { 4, '3', '#' }, { 5, '4', '$' }, { 6, '5', '%' },
    { 7, '6', '^' }, { 8, '7', '&' }, { 9, '8', '*' }, { 10, '9', '(' }, { 11, '0', ')' },
    { 12, '-', '_' }, { 13, '=', '+' },
    { 16, 'q', 'Q' }, { 17, 'w', 'W' }, { 18, 'e', 'E' }, { 19, 'r', 'R' }, { 20, 't', 'T' },
    { 21, 'y', 'Y' }, { 22, 'u', 'U' }, { 23, 'i', 'I' }, { 24, 'o', 'O' }, { 25, 'p', 'P' },
    { 26, '[', '{' }, { 27, ']', '}' },
    { 30, 'a', 'A' }, { 31, 's', 'S' }, { 32, 'd', 'D' }, { 33, 'f', 'F' }, { 34, 'g', 'G' },
    { 35, 'h', 'H' }, { 36, 'j', 'J' }, { 37, 'k', 'K' }, { 38, 'l', 'L' },
    { 39, ';', ':' }, { 40, '\'', '"' }, { 41, '`', '~' }, { 43, '\\', '|' },
    { 44, 'z', 'Z' }, { 45, 'x', 'X' }, { 46, 'c', 'C' }, { 47, 'v', 'V' }, { 48, 'b', 'B' },
    { 49, 'n', 'N' }, { 50, 'm', 'M' }, { 51, ',', '<' }, { 52, '.', '>' }, { 53, '/', '?' },
    { 55, '*', '*' }, { 57, ' ', ' ' },
    { 71, '7', '7' }, { 72, '8', '8' }, { 73, '9', '9' }, { 74, '-', '-' },
    { 75, '4', '4' }, { 76, '5', '5' }, { 77, '6', '6' }, { 78, '+', '+' },
    { 79, '1', '1' }, { 80, '2', '2' }, { 81, '3', '3' }, { 82, '0', '0' }, { 83, '.', '.' },
};
// clang-format on
#else
// macOS names keys by virtual key code (the ANSI positions), not by scan code.
// clang-format off
constexpr UsKey kMacKeys[] = {
    { 0x12, '1', '!' }, { 0x13, '2', '@' }, { 0x14, '3', '#' }, { 0x15, '4', '$' }, { 0x17, '5', '%' },
    { 0x16, '6', '^' }, { 0x1A, '7', '&' }, { 0x1C, '8', '*' }, { 0x19, '9', '(' }, { 0x1D, '0', ')' },
    { 0x1B, '-', '_' }, { 0x18, '=', '+' },
    { 0x0C, 'q', 'Q' }, { 0x0D, 'w', 'W' }, { 0x0E, 'e', 'E' }, { 0x0F, 'r', 'R' }, { 0x11, 't', 'T' },
    { 0x10, 'y', 'Y' }, { 0x20, 'u', 'U' }, { 0x22, 'i', 'I' }, { 0x1F, 'o', 'O' }, { 0x23, 'p', 'P' },
    { 0x21, '[', '{' }, { 0x1E, ']', '}' },
    { 0x00, 'a', 'A' }, { 0x01, 's', 'S' }, { 0x02, 'd', 'D' }, { 0x03, 'f', 'F' }, { 0x05, 'g', 'G' },
    { 0x04, 'h', 'H' }, { 0x26, 'j', 'J' }, { 0x28, 'k', 'K' }, { 0x25, 'l', 'L' },
    { 0x29, ';', ':' }, { 0x27, '\'', '"' }, { 0x32, '`', '~' }, { 0x2A, '\\', '|' },
    { 0x06, 'z', 'Z' }, { 0x07, 'x', 'X' }, { 0x08, 'c', 'C' }, { 0x09, 'v', 'V' }, { 0x0B, 'b', 'B' },
    { 0x2D, 'n', 'N' }, { 0x2E, 'm', 'M' }, { 0x2B, ',', '<' }, { 0x2F, '.', '>' }, { 0x2C, '/', '?' },
    { 0x31, ' ', ' ' },
    { 0x59, '7', '7' }, { 0x5B, '8', '8' }, { 0x5C, '9', '9' }, { 0x4E, '-', '-' }, { 0x43, '*', '*' },
    { 0x56, '4', '4' }, { 0x57, '5', '5' }, { 0x58, '6', '6' }, { 0x45, '+', '+' }, { 0x4B, '/', '/' },
    { 0x53, '1', '1' }, { 0x54, '2', '2' }, { 0x55, '3', '3' }, { 0x52, '0', '0' }, { 0x41, '.', '.' },
};
// clang-format on
#endif

template <std::size_t N> const UsKey *find(const UsKey (&table)[N], quint32 code)
{
    for (const UsKey &key : table) {
        if (key.code == code)
            return &key;
    }
    return nullptr;
}

// The US key behind the event, per platform: X11 and Wayland report the input code plus 8 (their
// keycode), Windows the set-1 scan code with bit 8 marking the extended keys, macOS a virtual key.
const UsKey *usKeyOf(const QKeyEvent &event)
{
#if defined(Q_OS_MACOS)
    return find(kMacKeys, event.nativeVirtualKey());
#elif defined(Q_OS_WIN)
    const quint32 code = event.nativeScanCode();
    // Extended keys (the keypad's slash and Enter, the arrows) share codes with other keys.
    if (code == 0 || code > 0xFF)
        return nullptr;
    return find(kUsKeys, code);
#else
    const quint32 code = event.nativeScanCode();
    if (code <= 8)
        return nullptr;
    return find(kUsKeys, code - 8);
#endif
}

} // namespace

QChar scanKeyChar(const QKeyEvent &event)
{
    const QString text = event.text();
    const QChar produced = text.size() == 1 ? text.at(0) : QChar();
    const UsKey *key = usKeyOf(event);
    if (!key)
        return produced;
    const QChar plain = QLatin1Char(key->plain);
    if (plain.isLetter()) {
        if (produced.isLetter())
            return produced.isUpper() ? plain.toUpper() : plain;
        return event.modifiers().testFlag(Qt::ShiftModifier) ? plain.toUpper() : plain;
    }
    return QLatin1Char(event.modifiers().testFlag(Qt::ShiftModifier) ? key->shifted : key->plain);
}
