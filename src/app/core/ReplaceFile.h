#pragma once
// Replacing a file's whole content so that a failed or interrupted write never leaves a broken
// file, and never replaces what is not a file the user may write; opening a file for reading
// only when it is a regular file.

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>

namespace tillwise {

// Why a file could not be written or read, as a sentence for the user ("Permission denied",
// "It is a folder.").
class FileAccessError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes `bytes` as the new content of `target`.
//
// Links are followed to the file they finally name, which is replaced while the links stay. The
// target must be missing (it is then created) or a regular file the user may write by the
// system's own permission test; a folder, a pipe, a device, a dangling link or a link loop is
// refused. The bytes go into an unnamed temporary file in the target's folder where the file
// system offers one, else into a hidden temporary beside it; only when they are all written and
// durable does the temporary take the target's place. Temporaries left by an interrupted save of
// the same target are removed. Throws FileAccessError with the first reason that stopped it; the
// previous file is then unchanged.
void ReplaceFileContents(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);

// Opens `path` for reading without waiting on it: a pipe or device is refused rather than read.
// Returns a file descriptor the caller closes. Throws FileAccessError.
int OpenRegularFileForReading(const std::filesystem::path& path);

} // namespace tillwise
