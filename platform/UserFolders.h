// The user's folders as the desktop names them (the home, the configuration home, the documents
// folder of the XDG user directories) and the locale the user reads messages in.
#pragma once
#include <string>
#include <string_view>

namespace platform {

// $HOME when absolute, else the password database's home; empty when neither names one.
std::string GetHomeFolder();
// $XDG_CONFIG_HOME when absolute, else the home's ".config"; empty without a home.
std::string GetConfigHome();
// XDG_DOCUMENTS_DIR of the configuration home's "user-dirs.dirs"; without a usable one, the home's
// "Documents". Empty without a home. The folder may not exist yet.
std::string GetDocumentsFolder();
// The documents folder a "user-dirs.dirs" text names: its XDG_DOCUMENTS_DIR line, "$HOME/..." or an
// absolute path in double quotes, with "$HOME" replaced by home and backslash escapes undone. The
// last such line counts. False when no line gives a usable folder (the home itself included, which
// the desktop takes to mean "not set").
bool ParseUserDirsDocuments(std::string_view text, const std::string& home, std::string& out);
// The locale of messages: the first of LC_ALL, LC_MESSAGES and LANG that is set and not empty
// ("de_DE.UTF-8"); empty when none is.
std::string GetMessagesLocale();

} // namespace platform
