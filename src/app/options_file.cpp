/*
 * Turns a text file of "key=value" lines into options of the form "--key=value", in file order.
 * The whole file is read into memory first and then split at newlines; blank lines and lines that
 * start with '#' after trimming are skipped. The first bad line ends the work, so the caller gets
 * either all the options or one message, never part of the list.
 */
#include "app/options_file.h"

#include <algorithm>
#include <fstream>

namespace {

std::string_view Trimmed(std::string_view text) {
    constexpr std::string_view kBlank = " \t\r";
    const std::size_t first = text.find_first_not_of(kBlank);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

std::string KeysText(std::span<const std::string_view> keys) {
    std::string text;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // Three keys a, b, c read "a, b or c"; two read "a or b".
        if (i > 0) text += i + 1 == keys.size() ? " or " : ", ";
        text += keys[i];
    }
    return text;
}

}  // namespace

std::variant<std::vector<std::string>, std::string> ReadOptionsFile(const std::string& path,
                                                                    std::span<const std::string_view> keys) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::string("the file cannot be read");
    // One byte more than the limit is asked for: a file of exactly the limit passes, and a longer
    // one shows without being read to its end.
    std::string text(kMaxOptionsFileBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (in.bad()) return std::string("the file cannot be read");
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxOptionsFileBytes) return std::string("the file is larger than 64 KiB");

    std::vector<std::string> options;
    int number = 0;
    for (std::size_t at = 0; at < text.size();) {
        // A last line without a newline gives npos, which min turns into the end of the text.
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = Trimmed(std::string_view(text).substr(at, end - at));
        at = end + 1;
        ++number;
        if (line.empty() || line.front() == '#') continue;
        const std::string where = "line " + std::to_string(number) + ": ";
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) return where + "no \"key=value\": \"" + std::string(line) + "\"";
        const std::string_view key = Trimmed(line.substr(0, equals));
        if (std::find(keys.begin(), keys.end(), key) == keys.end())
            return where + "unknown key \"" + std::string(key) + "\" (the keys are " + KeysText(keys) + ")";
        options.push_back("--" + std::string(key) + "=" + std::string(Trimmed(line.substr(equals + 1))));
    }
    return options;
}
