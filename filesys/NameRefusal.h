// Refusals of names that would leave a folder: written at once, or once for a whole front-end lookup.
#pragma once
#include <string_view>

class String;

// A front-end lookup asks folder after folder. Were each folder to write its own refusal, a name held
// by a later folder would leave lines behind although it was found. Inside a scope, folders only count
// their refusals and acceptances; the scope writes one line for the name as a whole when some folder
// refused it and none accepted it. Scopes nest on a thread: the outermost one reports.
class NameRefusalScope {
public:
    explicit NameRefusalScope(const String& name);
    ~NameRefusalScope();
    NameRefusalScope(const NameRefusalScope&) = delete;
    NameRefusalScope& operator=(const NameRefusalScope&) = delete;
};

// A folder refused `name`; `reason` says why without naming the folder. Outside a scope the line is
// written now, with the folder.
void ReportNameRefused(const String& name, const String& folder, std::string_view reason);
// A folder took the name as one of its own (whether or not the file exists).
void ReportNameAccepted();
