// The console lines a test step reported: how many were errors, and their texts.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Console.h"

namespace cvtest {

// Marks the console when made; answers for the lines reported since (those the console still keeps).
class ConsoleErrorCount {
public:
    ConsoleErrorCount() : mMark(ConsoleBase::Get().GetTotalLines()) {}
    int Errors() const {
        int errors = 0;
        ForEachLine([&errors](const ConsoleLineRecord& line) { errors += line.mLevel == eConsoleError; });
        return errors;
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        ForEachLine([&texts](const ConsoleLineRecord& line) { texts.push_back(line.mText); });
        return texts;
    }

private:
    template <class F> void ForEachLine(F f) const {
        const ConsoleBase& console = ConsoleBase::Get();
        const uint64_t added = console.GetTotalLines() - mMark;
        for (uint32_t i = 0; i < console.GetLineCount(); ++i)
            if (i + added >= console.GetLineCount())
                f(console.GetLine(i));
    }

    uint64_t mMark;
};

} // namespace cvtest
