// Splitting a command string into words, with double- and single-quoted words.
#include "app/StartupCommands.h"

namespace {

// Appends text[begin, end) trimmed; an empty word only when keepEmpty is set.
void AppendWord(std::string_view text, size_t begin, size_t end, bool keepEmpty, DCArray<String>& words) {
    String word(text.substr(begin, end - begin));
    word.Trim();
    if (keepEmpty || !word.empty())
        words.PushBack(word);
}

} // namespace

void SplitCommandLine(std::string_view text, DCArray<String>& words, std::string_view delimiters) {
    size_t pos = 0;
    while (pos < text.size()) {
        pos = text.find_first_not_of(delimiters, pos);
        if (pos == std::string_view::npos)
            return;
        const char first = text[pos];
        if (first == '"' || first == '\'') {
            const size_t close = text.find(first, pos + 1);
            if (close == std::string_view::npos) {
                AppendWord(text, pos, text.size(), false, words);
                return;
            }
            // "" stands for an empty word; '' stands for none.
            AppendWord(text, pos + 1, close, first == '"', words);
            pos = close + 1;
            continue;
        }
        const size_t end = text.find_first_of(delimiters, pos);
        if (end == std::string_view::npos) {
            AppendWord(text, pos, text.size(), false, words);
            return;
        }
        AppendWord(text, pos, end, false, words);
        pos = end + 1;
    }
}
