// Refusals of names that would leave a folder, reported once per front-end lookup.
#include "filesys/NameRefusal.h"

#include "foundation/Console.h"
#include "foundation/String.h"

#include <string>

namespace {

struct RefusalState {
    int mDepth = 0;
    int mRefused = 0;
    int mAccepted = 0;
    std::string mName;
    std::string mReason; // the first folder's
};
thread_local RefusalState tRefusals;

} // namespace

NameRefusalScope::NameRefusalScope(const String& name) {
    RefusalState& s = tRefusals;
    if (s.mDepth++ > 0)
        return;
    s.mRefused = 0;
    s.mAccepted = 0;
    s.mName = name.StdString();
    s.mReason.clear();
}

NameRefusalScope::~NameRefusalScope() {
    RefusalState& s = tRefusals;
    if (--s.mDepth > 0)
        return;
    if (s.mRefused > 0 && s.mAccepted == 0)
        ConsoleLine(eConsoleError, "FileSystem")
            << "Refused \"" << ConsoleFileName(s.mName) << "\": " << s.mReason;
    // The texts go with the lookup: the next one brings its own name anyway, and the thread holds no
    // memory between lookups.
    std::string().swap(s.mName);
    std::string().swap(s.mReason);
}

void ReportNameRefused(const String& name, const String& folder, std::string_view reason) {
    RefusalState& s = tRefusals;
    if (s.mDepth == 0) {
        ConsoleLine(eConsoleError, "FileSystem")
            << "Refused \"" << ConsoleFileName(name) << "\" in the folder " << ConsoleFileName(folder) << ": "
            << reason;
        return;
    }
    if (s.mRefused++ == 0)
        s.mReason = reason;
}

void ReportNameAccepted() {
    ++tRefusals.mAccepted;
}
