#include "app/core/ReplaceFile.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tillwise {

namespace {

namespace fs = std::filesystem;

constexpr int kMostLinksFollowed = 40; // the system's own limit for a path
constexpr std::size_t kTemporaryDigits = 8;

[[noreturn]] void refuse(const std::string& reason) {
    throw FileAccessError(reason);
}

[[noreturn]] void refuseErrno(int err) {
    refuse(std::strerror(err));
}

// Closes a descriptor on every path out.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { Reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }
    void Reset(int fd = -1) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

std::string quoted(const fs::path& p) {
    return "\"" + p.string() + "\"";
}

// What a file that is not regular is, for the refusal.
std::string notRegularReason(const struct stat& st) {
    if (S_ISDIR(st.st_mode))
        return "It is a folder.";
    if (S_ISFIFO(st.st_mode))
        return "It is a pipe, not a regular file.";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return "It is a device, not a regular file.";
    return "It is not a regular file.";
}

// Follows symbolic links from `path` to the path they finally name. A missing `path` is a new
// file; a link whose final target is missing is refused, since saving there would replace the
// link by a file.
fs::path finalTarget(const fs::path& path) {
    fs::path current = path;
    for (int links = 0;; ++links) {
        struct stat st;
        if (::lstat(current.c_str(), &st) != 0) {
            const int err = errno;
            if (err == ENOENT && links > 0)
                refuse("It is a link to " + quoted(current) + ", which does not exist.");
            if (err == ENOENT)
                return current;
            refuseErrno(err);
        }
        if (!S_ISLNK(st.st_mode))
            return current;
        if (links == kMostLinksFollowed)
            refuseErrno(ELOOP);
        std::vector<char> buffer(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        const ssize_t n = ::readlink(current.c_str(), buffer.data(), buffer.size());
        if (n < 0)
            refuseErrno(errno);
        const fs::path link(std::string(buffer.data(), static_cast<std::size_t>(n)));
        current = link.is_absolute() ? link : current.parent_path() / link;
    }
}

// ".farm.crs.0123abcd.tmp" for "farm.crs".
std::string temporaryName(const std::string& target, unsigned number) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", number);
    return "." + target + suffix;
}

bool isTemporaryOf(const std::string& name, const std::string& target) {
    const std::string prefix = "." + target + ".";
    const std::string suffix = ".tmp";
    if (name.size() != prefix.size() + kTemporaryDigits + suffix.size() ||
        name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    for (std::size_t i = prefix.size(); i < prefix.size() + kTemporaryDigits; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

// A save killed before its temporary took the target's place leaves the temporary behind; the
// next save of the same target removes it. Only regular files of exactly that name pattern go.
void removeStaleTemporaries(const fs::path& folder, const std::string& target) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (!isTemporaryOf(entry->d_name, target))
            continue;
        struct stat st;
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            ::unlinkat(dirFd, entry->d_name, 0);
    }
    ::closedir(dir);
}

void writeAll(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            refuseErrno(errno);
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    if (::fsync(fd) != 0)
        refuseErrno(errno);
}

// Gives the unnamed file `fd` the name `name` in `folder`. Fails with EEXIST when taken.
int linkUnnamed(int fd, const fs::path& name) {
    // Linking by the descriptor itself needs a privilege; through /proc it needs none.
    if (::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0)
        return 0;
    const std::string procPath = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    return errno;
}

// The file holding the new content, unnamed where the file system allows it.
struct Temporary {
    Descriptor fd;
    fs::path name; // empty while unnamed
};

void createTemporary(const fs::path& folder, const std::string& target, Temporary& temporary) {
#ifdef O_TMPFILE
    temporary.fd.Reset(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (temporary.fd.Get() >= 0)
        return;
    // File systems without unnamed files answer one of these; anything else is the real reason.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        refuseErrno(errno);
#endif
    std::random_device seed;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const fs::path name = folder / temporaryName(target, static_cast<unsigned>(seed()));
        temporary.fd.Reset(
            ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
        if (temporary.fd.Get() >= 0) {
            temporary.name = name;
            return;
        }
        if (errno != EEXIST)
            refuseErrno(errno);
    }
    refuseErrno(EEXIST);
}

// Names the unnamed temporary beside the target, so that it can replace the target in one step.
void nameTemporary(const fs::path& folder, const std::string& target, Temporary& temporary) {
    std::random_device seed;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const fs::path name = folder / temporaryName(target, static_cast<unsigned>(seed()));
        const int err = linkUnnamed(temporary.fd.Get(), name);
        if (err == 0) {
            temporary.name = name;
            return;
        }
        if (err != EEXIST)
            refuseErrno(err);
    }
    refuseErrno(EEXIST);
}

void syncFolder(const fs::path& folder) {
    Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() >= 0)
        ::fsync(dir.Get());
}

} // namespace

void ReplaceFileContents(const fs::path& target, std::span<const std::uint8_t> bytes) {
    if (target.empty())
        refuse("No file name was given.");
    const fs::path destination = finalTarget(target);
    struct stat existing;
    const bool exists = ::stat(destination.c_str(), &existing) == 0;
    if (exists) {
        if (!S_ISREG(existing.st_mode))
            refuse(notRegularReason(existing));
        // The system's own test: ownership, ACLs, read-only mounts and the caller's privileges
        // all count, not just the mode bits.
        if (::faccessat(AT_FDCWD, destination.c_str(), W_OK, AT_EACCESS) != 0)
            refuseErrno(errno);
    }

    const fs::path folder =
        destination.has_parent_path() ? destination.parent_path() : fs::path(".");
    const std::string name = destination.filename().string();
    removeStaleTemporaries(folder, name);

    Temporary temporary;
    createTemporary(folder, name, temporary);
    try {
        writeAll(temporary.fd.Get(), bytes);
        if (exists)
            ::fchmod(temporary.fd.Get(), existing.st_mode & 07777);
        if (temporary.name.empty()) {
            // A new file takes its name in one step; an existing one is replaced by a rename.
            const int err = exists ? EEXIST : linkUnnamed(temporary.fd.Get(), destination);
            if (err == 0) {
                syncFolder(folder);
                return;
            }
            if (err != EEXIST)
                refuseErrno(err);
            nameTemporary(folder, name, temporary);
        }
        if (::rename(temporary.name.c_str(), destination.c_str()) != 0)
            refuseErrno(errno);
    } catch (...) {
        if (!temporary.name.empty())
            ::unlink(temporary.name.c_str());
        throw;
    }
    // The content was made durable before the rename; the folder entry is made durable now.
    syncFolder(folder);
}

int OpenRegularFileForReading(const fs::path& path) {
    // Without O_NONBLOCK opening a pipe would wait for a writer forever.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.Get() < 0)
        refuseErrno(errno);
    struct stat st;
    if (::fstat(fd.Get(), &st) != 0)
        refuseErrno(errno);
    if (!S_ISREG(st.st_mode))
        refuse(notRegularReason(st));
    const int flags = ::fcntl(fd.Get(), F_GETFL);
    if (flags >= 0)
        ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK);
    return fd.Release();
}

} // namespace tillwise
