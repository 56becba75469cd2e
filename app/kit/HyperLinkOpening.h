#pragma once
// The texts of opening a hyperlink: the browser's command line of the ".htm" fallback and
// the warning shown when the link cannot be opened.

#include <string>

/// The longest command line the fallback runs, terminator included.
constexpr size_t kHyperLinkMaxCommand = 260;

/// The command line registered for opening ".htm" files: the default value of the key
/// ".htm" under HKEY_CLASSES_ROOT names a file type, whose "shell\open\command" key holds it
/// as its default value. False when a key or value is missing or longer than
/// kHyperLinkMaxCommand characters with its terminator.
bool HyperLinkHtmCommand(std::string* command);
/// The browser command registered for ".htm" files with the address in place of its
/// placeholder: the line is cut at its first "%1" in double quotes (or else its first %1),
/// and a space and the address follow. False when the result would not fit into
/// kHyperLinkMaxCommand characters with its terminator.
bool HyperLinkBrowserCommand(const std::string& command, const std::string& url, std::string* line);
/// The warning for an open's result of 32 or less: "Can't open link:\n\n" and the result's text.
std::string HyperLinkErrorText(int result);
/// The same followed by the address and why it could not be opened (when a reason is known).
std::string HyperLinkErrorText(int result, const std::string& url, const std::string& reason);
/// The warning for an address the desktop's handler failed on after it had started.
std::string HyperLinkLaterErrorText(const std::string& url, const std::string& reason);
