// Batch lists of the command-line tools (cvpack batch, cvfx --batch): many commands in one process, so
// that a build making a game's data starts the tool once rather than once for every file.
#pragma once
#include <functional>
#include <string>
#include <vector>

// One command of a list: its words (as on the tool's command line, the tool's name left out) in, its
// exit code out, with the reason for a failure in `error`.
using ToolBatchCommand = std::function<int(const std::vector<std::string>& words, std::string& error)>;

// Runs the commands of the list file, one a line (words apart by blanks, a word in double quotes may hold
// blanks; blank lines and lines starting with '#' are left out), in order, and stops at the first that
// fails: its exit code is the answer and `error` holds "<list>:<line number>: <its reason>". A list
// that cannot be read, or a line with a quote left open, answers `failed`.
int RunToolBatch(const std::string& list, const ToolBatchCommand& command, int failed, std::string& error);
