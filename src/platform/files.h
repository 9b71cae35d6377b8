#pragma once

#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace platform {

// File operations throw std::system_error whose what() reads like
// "open /x/config.yml: permission denied" and whose code() compares equal to
// the std::errc values, so callers can tell the causes apart.

// The error for the operating-system error number `code` met while doing
// `context` (for example "open /x/config.yml"); the message is lower case.
std::system_error SystemError(int code, const std::string& context);

// The error for something other than a regular file (a directory, a FIFO, a
// device) met while doing `context`: its what() reads "<context>: not a
// regular file" and its code() compares equal to std::errc::invalid_argument.
std::system_error NotRegularFileError(const std::string& context);

// True when the error says the file, or a directory on its path, does not exist.
bool IsNotFound(const std::system_error& error);

// Writes all of data to the open descriptor fd, as few write calls as the
// descriptor allows; name says what fd is in the error text ("write <name>: ...").
void WriteAll(int fd, std::string_view data, const std::string& name);

// The whole content of a regular file. Anything else at the path (a FIFO, a
// device, a directory) is refused without waiting on it.
std::string ReadFile(const std::string& path);

// Creates a directory and every missing parent with the given permission bits
// (reduced by the umask, as for any new directory); existing ones are left as
// they are. A non-directory in the way is an error.
void CreateDirectories(const std::string& path, unsigned mode);

// Replaces the file's whole content so that a reader sees either the old file
// or the new one, never a part: the data goes to a temporary file in the same
// directory, which is then renamed over the path. Only a regular file is
// replaced: anything else there (a FIFO, a device, a socket, a directory) is
// refused and left as it is. An existing file keeps its permission bits; a new
// one gets newFileMode. A symbolic link at the path is followed, so the file
// it points to is the one replaced. Requests to end the process (signals such
// as SIGINT, SIGTERM or SIGHUP; console stops on Windows) are held back until
// the temporary file is gone, renamed or removed, and then take their effect.
void WriteFileAtomic(const std::string& path, std::string_view data, unsigned newFileMode);

// Deletes the temporary files that replaces of `path` by WriteFileAtomic left
// behind when they were killed; those of a replace still running are kept.
// Nothing to delete, or no directory, is no error.
void RemoveAbandonedTemporaryFiles(const std::string& path);

// Deletes the regular file at path. Through a symbolic link it deletes the
// file at the link's end and then the link, so that nothing of the file stays;
// a link that leads nowhere is deleted. Anything else at the path or at the
// end of its link (a directory, a FIFO, a device, a socket) is refused with
// NotRegularFileError ("remove <where it is>: not a regular file") and
// nothing is deleted. Returns false when nothing was at the path.
bool RemoveRegularFile(const std::string& path);

// Lexical clean-up of a path: repeated separators become one, "." elements go,
// ".." removes the element before it (and is dropped right after the root);
// no trailing separator except for the root; an empty result is ".".
std::string CleanPath(std::string_view path);

// Joins the non-empty elements with the separator and cleans the result;
// "" when every element is empty.
std::string JoinPath(const std::vector<std::string_view>& elements);

}  // namespace platform
