/*
 * Replaces files as a whole and reads them under a size cap, working on open descriptors. A write
 * fills a uniquely named temporary in the target's folder, syncs and closes it, renames it over
 * the target and then syncs the folder; that order keeps a half-written file from ever carrying
 * the target's name. Reading checks type and size on the descriptor before taking any bytes. The
 * remaining functions clear leftover temporaries, set files aside and narrow their mode.
 */
#include "engine/services/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "base/ScopeExit.h"

namespace Oradun::Engine::Services {
namespace {

// Temporaries are target + kTempMarker + pid.counter, so that two writers
// of one process or of two processes never share one.
constexpr std::string_view kTempMarker = ".tmp.";
// Write granularity; also the unit at which a fault hook is consulted.
constexpr std::size_t kChunk = 4096;

// Atomic, so writers on different threads draw different numbers.
std::atomic<unsigned> g_tempCounter{0};

// The caller passes errno by value, so it is read before the string work here can change it.
std::string ErrnoText(const char* what, int err) {
    return std::string(what) + ": " + std::strerror(err);
}

bool SyncFolder(const std::filesystem::path& dir) {
    // A bare file name has an empty parent path, which means the current folder.
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// A null pointer and an empty function both mean that no fault is injected.
bool Faulted(const WriteOptions& o, WriteStep step, std::size_t written) {
    return o.fault && *o.fault && (*o.fault)(step, written);
}

}  // namespace

bool WriteFileAtomic(const std::filesystem::path& target, std::string_view bytes, const WriteOptions& options,
                     std::string& error) {
    std::filesystem::path temp = target;
    temp += std::string(kTempMarker) + std::to_string(::getpid()) + "." + std::to_string(g_tempCounter++);

    if (Faulted(options, WriteStep::Open, 0)) {
        error = ErrnoText("open", ENOSPC);
        return false;
    }
    // O_EXCL makes an existing name an error instead of writing into someone else's file.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, options.mode);
    if (fd < 0) {
        error = ErrnoText("open", errno);
        return false;
    }
    bool renamed = false;
    // Covers every return below. It captures by reference, so it sees the later changes to fd and
    // renamed.
    Oradun::ScopeExit cleanup([&] {
        if (fd >= 0) ::close(fd);
        if (!renamed) ::unlink(temp.c_str());
    });
    // The umask may have narrowed the mode; a wider mode is never asked for.
    if (::fchmod(fd, options.mode) != 0) {
        error = ErrnoText("fchmod", errno);
        return false;
    }
    std::size_t written = 0;
    // A write may take fewer bytes than asked, so the loop advances by what was really written.
    // With full writes, 10000 bytes go out as 4096, 4096 and 1808, and the hook is asked at 0,
    // 4096 and 8192.
    while (written < bytes.size()) {
        if (Faulted(options, WriteStep::Write, written)) {
            error = ErrnoText("write", ENOSPC);
            return false;
        }
        std::size_t n = std::min(kChunk, bytes.size() - written);
        ssize_t r = ::write(fd, bytes.data() + written, n);
        if (r < 0) {
            if (errno == EINTR) continue;
            error = ErrnoText("write", errno);
            return false;
        }
        written += static_cast<std::size_t>(r);
    }
    if (Faulted(options, WriteStep::Sync, written)) {
        error = ErrnoText("fsync", ENOSPC);
        return false;
    }
    // Must come before the rename, or a crash could leave the target's name on contents that never
    // reached the disk.
    if (::fsync(fd) != 0) {
        error = ErrnoText("fsync", errno);
        return false;
    }
    int closeResult = ::close(fd);
    // Cleared before the result is checked, so the cleanup cannot close the number again after
    // another thread has been given it.
    fd = -1;
    if (closeResult != 0) {
        error = ErrnoText("close", errno);
        return false;
    }
    if (Faulted(options, WriteStep::Rename, written)) {
        error = ErrnoText("rename", ENOSPC);
        return false;
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        error = ErrnoText("rename", errno);
        return false;
    }
    renamed = true;
    SyncFolder(target.parent_path());  // the rename is durable once the folder is synced
    return true;
}

ReadResult ReadFileCapped(const std::filesystem::path& path, std::size_t maxBytes) {
    ReadResult out;
    // O_NONBLOCK keeps the open from hanging on a pipe with no writer before its type is checked.
    // O_NOFOLLOW turns a final symbolic link into ELOOP, reported as NotRegular.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        out.status = errno == ENOENT  ? ReadStatus::Missing
                     : errno == ELOOP ? ReadStatus::NotRegular
                                      : ReadStatus::Error;
        out.error = ErrnoText("open", errno);
        return out;
    }
    Oradun::ScopeExit closeFd([&] { ::close(fd); });
    struct stat st {};
    // Asks the descriptor, not the path, so the answers belong to the very file that is read. The
    // status stays at its default, Error, when this or a later read fails.
    if (::fstat(fd, &st) != 0) {
        out.error = ErrnoText("fstat", errno);
        return out;
    }
    out.mode = st.st_mode & 07777;
    out.owner = st.st_uid;
    if (!S_ISREG(st.st_mode)) {
        out.status = ReadStatus::NotRegular;
        out.error = "not a regular file";
        return out;
    }
    // The negative test comes first because the cast would turn such a size into a huge one.
    if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > maxBytes) {
        out.status = ReadStatus::TooLarge;
        out.error =
            "file of " + std::to_string(st.st_size) + " bytes over the cap of " + std::to_string(maxBytes);
        return out;
    }
    // The file may grow between fstat and read: never hold more than the cap.
    out.bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    char extra;
    for (;;) {
        // Once the buffer is full, one more byte is requested to find the end. For a 10-byte file
        // the probe returns 0 and the read is complete; if it returns a byte, the file grew and
        // the result is TooLarge, even when the new size would fit the cap.
        char* dst = got < out.bytes.size() ? out.bytes.data() + got : &extra;
        std::size_t want = got < out.bytes.size() ? out.bytes.size() - got : 1;
        ssize_t r = ::read(fd, dst, want);
        if (r < 0) {
            if (errno == EINTR) continue;
            out.error = ErrnoText("read", errno);
            return out;
        }
        if (r == 0) break;
        if (dst == &extra) {
            out.status = ReadStatus::TooLarge;
            out.error = "file grew while read";
            out.bytes.clear();
            return out;
        }
        got += static_cast<std::size_t>(r);
    }
    // A file that shrank after fstat gives only the bytes actually read.
    out.bytes.resize(got);
    out.status = ReadStatus::Ok;
    return out;
}

// Matches by name prefix whatever the pid, so call it while no write to target is under way. For a
// target a.json, a.json.tmp.812.0 is removed and a.json stays.
void RemoveStaleTemporaries(const std::filesystem::path& target) {
    std::error_code ec;
    std::string prefix = target.filename().string() + std::string(kTempMarker);
    std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) == 0) std::filesystem::remove(it->path(), ec);
    }
}

std::filesystem::path MoveAside(const std::filesystem::path& path, std::string_view tag) {
    std::error_code ec;
    for (int n = 0; n < 100; ++n) {
        std::filesystem::path aside = path;
        aside += "." + std::string(tag);
        if (n > 0) aside += "." + std::to_string(n);
        // symlink_status does not follow links, so even a dangling link counts as a taken name.
        // With tag "bad" the names tried end in .bad, .bad.1 and so on up to .bad.99.
        if (std::filesystem::exists(std::filesystem::symlink_status(aside, ec))) continue;
        if (::rename(path.c_str(), aside.c_str()) == 0) return aside;
        return {};
    }
    return {};
}

bool MakeFilePrivate(const std::filesystem::path& path) {
    // O_NOFOLLOW: a link set aside stays a link, its target untouched.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    Oradun::ScopeExit closeFd([&] { ::close(fd); });
    struct stat st {};
    // Check and mode change use the same descriptor, so the file tested is the file changed.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return ::fchmod(fd, 0600) == 0;
}

}  // namespace Oradun::Engine::Services
