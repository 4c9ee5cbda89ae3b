/*
 * Converts text between UTF-8 std::string and UTF-16 std::wstring through the Windows API, each
 * direction in two calls: the first measures the output length, the second fills a buffer of
 * exactly that size.
 */
#include "win/WideText.h"

#include <windows.h>

namespace updater::win {

std::wstring WideFromUtf8(const std::string& text) {
    // Empty input returns at once, since the API fails on a zero length.
    if (text.empty()) return {};
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    // Lengths are passed explicitly, so no terminating null is written or counted.
    std::wstring wide(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

std::string Utf8FromWide(const std::wstring& text) {
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size,
                        nullptr, nullptr);
    return utf8;
}

}  // namespace updater::win
