// Reading a whole file for the picture loader. The only place in the platform core
// that speaks to the operating system's file API directly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

// The full path of `name`: a relative name is joined to the process's current
// directory. Names are UTF-8.
std::string FullPathName(const std::string& name);

// Reads the file, at most `maxBytes` of it, opened for reading only while others may
// read but not write it. Throws EVelmoraError: "Cannot open file "<path>". <reason>"
// when it cannot be opened, "Stream read error" when reading fails part way.
std::vector<std::uint8_t> ReadWholeFile(const std::string& fullPath, std::uint64_t maxBytes);

// "Cannot open file "<path>". <reason>", the reason stripped of the trailing blanks,
// control characters and full stops that system texts end with.
std::string CannotOpenFileMessage(const std::string& fullPath, std::string reason);

// The text for memory the system would not give: "System Error.  Code: 8." CR LF and
// the system's reason, 8 being Windows' out-of-memory code. Other systems give the
// same code and Windows' own English reason, so the clock says the same everywhere.
std::string OutOfMemoryMessage();

}  // namespace velmora
