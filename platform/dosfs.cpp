// DOS drives and paths over the host file system, files, directory entries, free space.
#include "platform/dosfs.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <random>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <linux/openat2.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace plat {

namespace {

// Host directory of each mapped drive, by capital letter. At first C alone is mapped, to the host
// root; map_drive adds or replaces entries.
std::map<char, std::string>& drive_table() {
    static std::map<char, std::string> table{{'C', "/"}};
    return table;
}

std::string upper(std::string s) {
    // The cast to unsigned char matters: toupper is undefined for negative values, which bytes
    // above 0x7F can be as plain char.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool iequal(const std::string& a, const std::string& b) { return upper(a) == upper(b); }

char& current_letter() {
    static char letter = 'C';
    return letter;
}

// The current directory of each drive other than C: within the drive ("\" or "\SUB").
std::map<char, std::string>& drive_dirs() {
    static std::map<char, std::string> dirs;
    return dirs;
}

// A drive whose directory was not set yet stands at its root.
std::string drive_dir(char letter) {
    const auto it = drive_dirs().find(letter);
    return it == drive_dirs().end() ? std::string("\\") : it->second;
}

// The directory entry of dir whose name equals name regardless of case, if any.
std::optional<std::string> find_case_insensitive(const fs::path& dir, const std::string& name) {
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    // A directory that cannot be read counts as one without a match.
    if (ec) return std::nullopt;
    for (const auto& entry : it) {
        const std::string candidate = entry.path().filename().string();
        // Where two entries differ in case alone, the first one the host lists wins, and that
        // order is not fixed.
        if (iequal(candidate, name)) return candidate;
    }
    return std::nullopt;
}

// Walks the components of a relative path below base, matching each without regard to
// case where the exact name does not exist. As on DOS, the parent of the drive's root
// (floor) is the root itself: ".." never climbs above it.
fs::path resolve_components(fs::path base, const fs::path& floor, const std::string& rel) {
    // With base "/srv/db" and rel "REPORTS/NEW.TXT", where the host has "reports" but no such
    // file, the first component becomes "reports" and the second stays as typed, giving
    // "/srv/db/reports/NEW.TXT". The result may therefore name a file yet to be created.
    size_t pos = 0;
    bool matching = true;
    while (pos <= rel.size()) {
        size_t next = rel.find('/', pos);
        if (next == std::string::npos) next = rel.size();
        const std::string comp = rel.substr(pos, next - pos);
        pos = next + 1;
        if (comp.empty() || comp == ".") {
            if (next == rel.size()) break;
            continue;
        }
        if (comp == "..") {
            // Compared as text, so floor must be spelt as base will be when the walk gets back to
            // it.
            if (base != floor) base = base.parent_path();
        } else {
            fs::path exact = base / comp;
            std::error_code ec;
            // The exact name is tried first, which saves reading the directory and lets it win
            // over a name in other case.
            if (matching && !fs::exists(exact, ec)) {
                if (auto found = find_case_insensitive(base, comp)) {
                    exact = base / *found;
                } else {
                    // Below a component that does not exist nothing can match, so the later names
                    // are taken as typed.
                    matching = false;
                }
            }
            base = exact;
        }
        if (next == rel.size()) break;
    }
    return base;
}

uint16_t pack_date(const std::tm& t) {
    // Seven bits hold the year from 1980, so earlier years become 1980 and later ones 2107. 15
    // March 2024 packs as 44 << 9 | 3 << 5 | 15, which is 0x586F.
    const int year = std::clamp(t.tm_year + 1900 - 1980, 0, 127);
    return static_cast<uint16_t>((year << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
}

uint16_t pack_time(const std::tm& t) {
    // Seconds are kept in units of two, so odd ones round down. 13:45:30 packs as 13 << 11 | 45 <<
    // 5 | 15, which is 0x6DAF.
    return static_cast<uint16_t>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
}

// One stat of the path gives its kind, write permission, size and time.
std::optional<DirEntry> entry_of(const fs::path& p) {
    struct stat st {};
    // stat follows symbolic links, so a link appears with its target's data and a broken link
    // gives no entry.
    if (::stat(p.c_str(), &st) != 0) return std::nullopt;
    DirEntry e;
    e.name = p.filename().string();
    const bool dir = S_ISDIR(st.st_mode);
    e.attrib = dir ? kAttrDirectory : kAttrArchive;
    // This looks at the owner's write bit, not at whether this process may write the file.
    if ((st.st_mode & S_IWUSR) == 0) e.attrib |= kAttrReadOnly;
    // The field has 32 bits, so a file of 4 GiB or more is shown as 0xFFFFFFFF bytes. Directories
    // keep the default size.
    if (!dir) e.size = static_cast<uint32_t>(std::min<uintmax_t>(static_cast<uintmax_t>(std::max<off_t>(st.st_size, 0)), 0xFFFFFFFFu));
    std::tm tm{};
    const std::time_t tt = st.st_mtime;
    if (localtime_r(&tt, &tm)) {
        e.date = pack_date(tm);
        e.time = pack_time(tm);
    }
    return e;
}

// DOS wildcard match: '*' any run, '?' one character, without regard to case.
bool mask_match(const std::string& mask, const std::string& name) {
    // Matches greedily and remembers the last '*' in star and where its run ends in mark. "*AB"
    // against "AAB" first pairs A with A, fails on B, goes back to let the star take one
    // character, and then matches "AB".
    const std::string m = upper(mask), n = upper(name);
    size_t mi = 0, ni = 0, star = std::string::npos, mark = 0;
    while (ni < n.size()) {
        if (mi < m.size() && (m[mi] == '?' || m[mi] == n[ni])) {
            ++mi;
            ++ni;
        } else if (mi < m.size() && m[mi] == '*') {
            star = mi++;
            mark = ni;
        } else if (star != std::string::npos) {
            // Mismatch after a star: let it take one more character of the name and try the rest
            // of the mask from there.
            mi = star + 1;
            ni = ++mark;
        } else {
            return false;
        }
    }
    while (mi < m.size() && m[mi] == '*') ++mi;
    // "*.*" also matches names without an extension, as on DOS.
    if (mi < m.size() && m.substr(mi) == ".*") return true;
    // The name is used up here, so any mask characters still left mean no match.
    return mi == m.size();
}

}  // namespace

// The directory need not exist yet; set_current_drive and set_current_dir test that when the drive
// is entered. Mapping a letter again replaces its old directory.
void map_drive(char letter, const std::string& host_dir) {
    const char l = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    std::error_code ec;
    fs::path p = fs::absolute(host_dir, ec);
    if (ec) p = host_dir;
    // Normalised as text alone: "." and ".." are folded, but symbolic links are not followed.
    p = p.lexically_normal();
    // "/srv/db/" and "/srv/db" are the same root; keep it without a trailing separator.
    if (!p.has_filename() && p.has_parent_path() && p != p.root_path()) p = p.parent_path();
    drive_table()[l] = p.string();
}

std::optional<std::string> drive_root(char letter) {
    const char l = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    auto it = drive_table().find(l);
    if (it == drive_table().end()) return std::nullopt;
    return it->second;
}

void load_drive_environment() {
    for (char l = 'A'; l <= 'Z'; ++l) {
        const std::string var = std::string("DELVEKIT_DRIVE_") + l;
        // DELVEKIT_DRIVE_D=/srv/db maps D: to that directory. An empty value is skipped, and C:
        // can be mapped anew in the same way.
        if (const char* v = std::getenv(var.c_str()); v && *v) map_drive(l, v);
    }
}

char current_drive() { return current_letter(); }

std::string mapped_drives() {
    std::string letters;
    // The map is sorted by letter, so the result is too, for example "CD".
    for (const auto& [letter, dir] : drive_table()) letters += letter;
    return letters;
}

bool set_current_drive(char letter) {
    const char l = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    const auto root = drive_root(l);
    std::error_code ec;
    // A drive that is unmapped or whose directory is gone is refused, and the current drive stays
    // as it was.
    if (!root || !fs::is_directory(*root, ec)) return false;
    current_letter() = l;
    return true;
}

bool set_current_dir(const std::string& dos_dir) {
    // The drive letter is required here, unlike in to_host_path, which falls back on the current
    // drive.
    if (dos_dir.size() < 2 || dos_dir[1] != ':') return false;
    const char l = static_cast<char>(std::toupper(static_cast<unsigned char>(dos_dir[0])));
    const auto host = to_host_path(dos_dir);
    std::error_code ec;
    if (!host || !fs::is_directory(*host, ec)) return false;
    if (l == 'C') {
        // C: has no entry of its own in drive_dirs: its current directory is the working directory
        // of the process, so this changes it for all code that uses relative host paths.
        fs::current_path(*host, ec);
        if (ec) return false;
    } else {
        std::string rest = dos_dir.substr(2);
        if (rest.empty() || rest[0] != '\\') rest = "\\" + rest;
        while (rest.size() > 1 && rest.back() == '\\') rest.pop_back();
        drive_dirs()[l] = rest;
    }
    // Setting a directory also makes its drive the current one. This comes last, so a failure
    // above leaves the current drive alone.
    current_letter() = l;
    return true;
}

std::string current_dos_dir() {
    // The other drives keep their directory in DOS form already, so only the letter goes in front.
    if (current_letter() != 'C') return std::string(1, current_letter()) + ":" + drive_dir(current_letter());
    std::error_code ec;
    std::string cwd = fs::current_path(ec).string();
    // When the working directory cannot be read, for instance because it was removed, the root is
    // reported.
    if (ec) cwd = "/";
    std::string dos = "C:";
    for (char c : cwd) dos += (c == '/') ? '\\' : c;
    if (dos == "C:") dos = "C:\\";
    return dos;
}

namespace {

// The drive letter of a DOS path (the current drive when it names none) and the rest.
std::pair<char, std::string> split_drive(const std::string& dos_path) {
    // A colon after anything but a letter does not name a drive, and the whole text is then taken
    // as a path on the current drive.
    if (dos_path.size() >= 2 && dos_path[1] == ':' && std::isalpha(static_cast<unsigned char>(dos_path[0])))
        return {static_cast<char>(std::toupper(static_cast<unsigned char>(dos_path[0]))), dos_path.substr(2)};
    return {current_letter(), dos_path};
}

}  // namespace

// Turns a DOS path into a host path without promising that it exists. With D: mapped to "/srv/db"
// and standing in "\SUB", "D:X.TXT" becomes "SUB/X.TXT" below "/srv/db", while "D:\X.TXT" starts
// at the drive's root. Symbolic links are not checked here; the opening functions do that.
std::optional<std::string> to_host_path(const std::string& dos_path) {
    auto [letter, rest] = split_drive(dos_path);
    const auto root = drive_root(letter);
    if (!root) return std::nullopt;
    std::replace(rest.begin(), rest.end(), '\\', '/');
    fs::path base;
    if (!rest.empty() && rest[0] == '/') {
        base = *root;
        rest.erase(0, 1);
    } else if (letter == 'C') {
        std::error_code ec;
        // A relative path on C: starts from the process's working directory.
        base = fs::current_path(ec);
        if (ec) base = "/";
    } else {
        base = *root;
        std::string dir = drive_dir(letter).substr(1);
        std::replace(dir.begin(), dir.end(), '\\', '/');
        // The drive's directory is put before the rest instead of into base, so that its
        // components are matched regardless of case as well and ".." in the rest can step back
        // through them.
        if (!dir.empty()) rest = dir + "/" + rest;
    }
    return resolve_components(base, fs::path(*root), rest).string();
}

namespace {

// Whether a path lies in a directory or is the directory (both absolute and normal).
bool within(const fs::path& path, const fs::path& dir) {
    // Compares whole components, where a plain prefix test would not: "/srv/dbx" relative to
    // "/srv/db" is "../dbx" and so lies outside.
    const fs::path rel = path.lexically_relative(dir);
    return !rel.empty() && *rel.begin() != "..";
}

// Whether the real place of a path (symbolic links followed as far as it exists) lies
// beneath the real place of a directory.
bool really_within(const std::string& path, const std::string& dir) {
    std::error_code ec;
    // canonical needs the directory to exist, so a missing one gives false. weakly_canonical below
    // lets the end of the path be missing, as with a file about to be created.
    const fs::path real_dir = fs::canonical(dir, ec);
    if (ec) return false;
    const fs::path real = fs::weakly_canonical(path, ec);
    return !ec && within(real, real_dir);
}

// Opens a host path that lies beneath root so that no symbolic link on the way leads out
// of root: openat2 with RESOLVE_BENEATH where the kernel has it, else by where the path
// really lies. -1 with errno set otherwise (EXDEV for a way out).
int open_beneath(const std::string& root, const std::string& host_path, int flags) {
    const fs::path rel = fs::path(host_path).lexically_relative(root);
    // Paths that leave root by their text alone are turned away before anything is opened.
    if (rel.empty() || *rel.begin() == "..") {
        errno = EXDEV;
        return -1;
    }
    // O_PATH gives a descriptor that serves only as the starting point for the lookup, so read
    // permission on root is not needed.
    const int dir = ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return -1;
    struct open_how how {};
    how.flags = static_cast<uint64_t>(flags);
    // openat2 rejects a mode other than 0 when nothing is to be created.
    how.mode = (flags & O_CREAT) ? 0666 : 0;
    // The kernel then fails with EXDEV for a step out of root, and also for an absolute symbolic
    // link, even one whose target is inside.
    how.resolve = RESOLVE_BENEATH;
    const int fd = static_cast<int>(::syscall(SYS_openat2, dir, rel.c_str(), &how, sizeof how));
    // Kept before close, which may overwrite errno.
    const int err = errno;
    ::close(dir);
    // Other errors are final. If EXDEV went on to the fallback, a path the kernel has refused
    // would be tried a second time.
    if (fd >= 0 || (err != ENOSYS && err != EPERM)) {  // EPERM: a filter that forbids the call
        errno = err;
        return fd;
    }
    if (!really_within(host_path, root)) {
        errno = EXDEV;
        return -1;
    }
    return ::open(host_path.c_str(), flags, 0666);
}

}  // namespace

std::optional<std::string> host_path_beneath(const std::string& root_dir, const std::string& dos_path) {
    // The drive letter is dropped without a look at the drive table, and leading separators go
    // too: "D:\A\B" under "/srv/db" is looked up as "A/B" there.
    std::string rest = dos_path.size() >= 2 && dos_path[1] == ':' ? dos_path.substr(2) : dos_path;
    std::replace(rest.begin(), rest.end(), '\\', '/');
    while (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
    std::error_code ec;
    const fs::path root = fs::absolute(root_dir, ec).lexically_normal();
    if (ec) return std::nullopt;
    const std::string host = resolve_components(root, root, rest).string();
    // Checked after the walk because a component may be a symbolic link. A root that does not
    // exist also ends here with no result.
    if (!really_within(host, root.string())) return std::nullopt;
    return host;
}

// Writes any host path as one on C:, whatever drives are mapped: "/srv/db/a.txt" becomes
// "C:\srv\db\a.txt".
std::string to_dos_path(const std::string& host_path) {
    std::error_code ec;
    std::string abs = fs::absolute(host_path, ec).lexically_normal().string();
    if (ec) abs = host_path;
    std::string dos = "C:";
    for (char c : abs) dos += (c == '/') ? '\\' : c;
    if (dos == "C:") dos = "C:\\";
    return dos;
}

File& File::operator=(File&& other) noexcept {
    // Without this test, moving a File to itself would close its stream.
    if (this != &other) {
        close();
        fp_ = other.fp_;
        // The source gives up the stream, so it is closed once.
        other.fp_ = nullptr;
    }
    return *this;
}

bool File::open(const std::string& dos_path, const char* mode) {
    close();
    const auto host = to_host_path(dos_path);
    if (!host) return false;
    // Beneath the drive's directory, symbolic links included (C: is the whole machine).
    const auto root = drive_root(split_drive(dos_path).first);
    // With the host root as the drive's directory there is nothing to stay beneath, so open_at
    // gets no root and opens the path directly.
    const bool whole_machine = !root || fs::path(*root).lexically_normal() == "/";
    return open_at(*host, mode, whole_machine ? nullptr : &*root);
}

bool File::open_host(const std::string& host_path, const char* mode) { return open_at(host_path, mode, nullptr); }

namespace {

// The open(2) flags of an fopen mode ("r", "r+", "w", "w+", "a", "a+", "b" anywhere).
int open_flags(const std::string& mode) {
    const bool update = mode.find('+') != std::string::npos;
    // An empty mode, or one that starts with another letter, opens an existing file for reading.
    switch (mode.empty() ? 'r' : mode[0]) {
        case 'w': return (update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
        case 'a': return (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
        default: return update ? O_RDWR : O_RDONLY;
    }
}

}  // namespace

// Leaves fp_ null on each failure, so the other methods treat the File as closed. An earlier
// stream is closed first, even if the new open then fails.
bool File::open_at(const std::string& host_path, const char* mode, const std::string* root) {
    close();
    // The letter t for text mode is no part of the POSIX modes and is left out.
    std::string m;
    for (const char* p = mode; *p; ++p)
        if (*p != 't') m += *p;
    // Opened without waiting (a FIFO would block until a writer came) and then taken only
    // when it is a file: read from a regular file alone, written also to a device such
    // as /dev/null. A directory, a FIFO or a socket is not a file here.
    const int flags = open_flags(m);
    const int open_flags_used = flags | O_NONBLOCK | O_CLOEXEC;
    const int fd = root ? open_beneath(*root, host_path, open_flags_used) : ::open(host_path.c_str(), open_flags_used, 0666);
    if (fd < 0) return false;
    struct stat st {};
    const bool reading_only = (flags & O_ACCMODE) == O_RDONLY;
    // The descriptor is examined, not the path, so the test is about the very file that was
    // opened.
    const bool usable = ::fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || (!reading_only && S_ISCHR(st.st_mode)));
    const int status = usable ? ::fcntl(fd, F_GETFL) : -1;
    // O_NONBLOCK was wanted for the open alone. Left on, later writes to a device could fail
    // instead of waiting.
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        ::close(fd);
        errno = usable ? errno : EINVAL;
        return false;
    }
    fp_ = ::fdopen(fd, m.c_str());
    // fdopen takes over the descriptor only when it succeeds.
    if (!fp_) ::close(fd);
    return fp_ != nullptr;
}

bool is_other_than_file(const std::string& host_path) {
    struct stat st {};
    // False for a missing path as well as for a regular file, so it does not tell whether
    // something exists.
    return ::stat(host_path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

void File::close() {
    // The result of fclose is dropped. Code that must know whether its data got through has to
    // call flush first or write through ReplacementFile, whose commit checks it.
    if (fp_) std::fclose(fp_);
    fp_ = nullptr;
}

bool File::seek(int64_t offset) { return fp_ && offset >= 0 && fseeko(fp_, offset, SEEK_SET) == 0; }

bool File::seek_end() { return fp_ && fseeko(fp_, 0, SEEK_END) == 0; }

int64_t File::tell() const { return fp_ ? static_cast<int64_t>(ftello(fp_)) : -1; }

// Goes to the end and back, so the position is the same afterwards. The seek also sends out
// buffered writes, and they are counted in the size.
int64_t File::size() const {
    if (!fp_) return -1;
    const off_t here = ftello(fp_);
    if (fseeko(fp_, 0, SEEK_END) != 0) return -1;
    const off_t end = ftello(fp_);
    fseeko(fp_, here, SEEK_SET);
    return end;
}

// 0 may mean the end, a failure or a closed file; error() tells the end of the file from the other
// two.
size_t File::read(void* buf, size_t n) { return fp_ && n ? std::fread(buf, 1, n, fp_) : 0; }

// A hint to the kernel to start reading ahead. Its result is ignored, since reads work without it.
void File::will_need(int64_t offset, size_t n) const {
    if (fp_ && offset >= 0 && n > 0)
        ::posix_fadvise(::fileno(fp_), static_cast<off_t>(offset), static_cast<off_t>(n), POSIX_FADV_WILLNEED);
}

std::optional<FileStamp> File::stamp() const {
    struct stat st {};
    if (!fp_ || ::fstat(::fileno(fp_), &st) != 0) return std::nullopt;
    // Device and inode identify the file, size and time its state. Seconds and nanoseconds are
    // joined into one number: 5 s and 20 ns give 5000000020.
    return FileStamp{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), static_cast<int64_t>(st.st_size),
                     static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

// Reads through the descriptor with pread, which leaves the stream's position and buffer alone.
// Bytes written through the stream but not yet flushed are therefore not seen.
size_t File::read_at(void* buf, size_t n, int64_t offset) const {
    if (!fp_ || offset < 0) return 0;
    const int fd = ::fileno(fp_);
    size_t done = 0;
    while (done < n) {
        // pread may deliver less than asked, so the loop goes on from what it has. A call
        // interrupted by a signal is repeated; the end of the file or an error gives a short
        // count.
        const ssize_t got = ::pread(fd, static_cast<char*>(buf) + done, n - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<size_t>(got);
    }
    return done;
}

// A full count says that the stream took the bytes, not that they reached the file; a later flush
// may still fail.
size_t File::write(const void* buf, size_t n) { return fp_ && n ? std::fwrite(buf, 1, n, fp_) : 0; }

int File::getc() { return fp_ ? std::fgetc(fp_) : EOF; }

bool File::flush() { return fp_ && std::fflush(fp_) == 0; }

bool File::truncate(int64_t size) {
    if (!fp_ || size < 0) return false;
    // Error flags from earlier writes, and then from the flush, are cleared so that error()
    // reports on what happens after the cut.
    std::clearerr(fp_);
    // ftruncate works on the descriptor, so buffered bytes must go out first or they would be
    // written after the cut.
    std::fflush(fp_);
    std::clearerr(fp_);
    // Leaves the position at the new end, ready for the next write.
    return ::ftruncate(::fileno(fp_), static_cast<off_t>(size)) == 0 && seek_end();
}

// Room is tested by subtraction, since offset + length could overflow. The caller must have called
// unmap, because the old mapping's address would be overwritten here.
bool FileView::map_range(int fd, int64_t file_size, int64_t offset, size_t length) {
    if (file_size < 0 || offset < 0 || offset > file_size || static_cast<uint64_t>(file_size - offset) < length)
        return false;
    // mmap refuses a length of 0, so an empty range succeeds with no mapping and data_ still null.
    if (length == 0) return true;
    const auto page = static_cast<int64_t>(::sysconf(_SC_PAGESIZE));
    // A mapping must start on a page boundary. With 4096-byte pages, offset 10000 and length 100,
    // start is 8192 and span 1908, and data_ points 1808 bytes into the mapping.
    const int64_t start = offset / page * page;
    const size_t span = static_cast<size_t>(offset - start) + length;
    void* p = ::mmap(nullptr, span, PROT_READ, MAP_PRIVATE, fd, static_cast<off_t>(start));
    if (p == MAP_FAILED) return false;
    // base_ and mapped_ are what munmap needs later; data_ and length_ are the part that was asked
    // for.
    base_ = p;
    mapped_ = span;
    data_ = static_cast<const uint8_t*>(p) + (offset - start);
    length_ = length;
    return true;
}

bool FileView::map_shared(const File& file, int64_t offset, size_t length) {
    unmap();
    std::FILE* fp = const_cast<File&>(file).stream();
    struct stat st {};
    // The size comes from fstat and not from File::size, which moves the stream's position, so the
    // File can be in use elsewhere meanwhile.
    if (!fp || ::fstat(::fileno(fp), &st) != 0) return false;
    return map_range(::fileno(fp), static_cast<int64_t>(st.st_size), offset, length);
}

bool FileView::map(File& file, int64_t offset, size_t length) {
    unmap();
    if (!file.is_open()) return false;
    // Unlike map_shared this asks File::size, which seeks to the end and back and so needs the
    // stream to itself for that moment.
    return map_range(::fileno(file.stream()), file.size(), offset, length);
}

void FileView::will_need(size_t offset, size_t n) const {
    if (!data_ || offset >= length_ || n == 0) return;
    // Cut to the end of the view. The page start worked out below cannot fall before base_, which
    // is itself on a page boundary.
    n = std::min(n, length_ - offset);
    // madvise takes a page-aligned start: from the page that holds the first byte.
    const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<uintptr_t>(data_ + offset);
    const uintptr_t start = first / page * page;
    ::madvise(reinterpret_cast<void*>(start), static_cast<size_t>(first - start) + n, MADV_WILLNEED);
}

// Can be called with nothing mapped. Pointers taken from the view are invalid afterwards.
void FileView::unmap() {
    if (base_) ::munmap(base_, mapped_);
    base_ = nullptr;
    mapped_ = 0;
    data_ = nullptr;
    length_ = 0;
}

// A closed File counts as failed.
bool File::error() const { return !fp_ || std::ferror(fp_) != 0; }

std::optional<FileId> host_file_id(const std::string& host_path) {
    struct stat st {};
    // Links are followed, so different names of one file give the same id.
    if (::stat(host_path.c_str(), &st) != 0) return std::nullopt;
    return FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

std::optional<FileId> file_id(const File& file) {
    struct stat st {};
    // Asks the open descriptor, so the answer holds even if the path has since been renamed or
    // replaced.
    if (!file.fp_ || ::fstat(::fileno(file.fp_), &st) != 0) return std::nullopt;
    return FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

namespace {

// The permissions a new file gets from the process's umask.
mode_t new_file_mode() {
    // The mask can be read only by setting it, so it is set to 0 and put back at once. A mask of
    // 022 gives new files 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Copies every byte of an open descriptor (which it closes) to the open stream; false on
// a failure.
bool copy_into(int from, std::FILE* to) {
    std::FILE* in = ::fdopen(from, "rb");
    if (!in) {
        ::close(from);
        return false;
    }
    char buf[1 << 16];
    bool ok = true;
    // Ends at a short write or when fread gives 0. The latter is the end of the file or a read
    // error, which ferror then settles.
    for (size_t n; ok && (n = std::fread(buf, 1, sizeof buf, in)) > 0;) ok = std::fwrite(buf, 1, n, to) == n;
    ok = ok && std::ferror(in) == 0;
    std::fclose(in);
    return ok;
}

}  // namespace

// The source is left with -1, so that one object alone owns the descriptor and with it the lock.
DirectoryLock::DirectoryLock(DirectoryLock&& other) noexcept : fd_(other.fd_), dir_(other.dir_) { other.fd_ = -1; }

DirectoryLock& DirectoryLock::operator=(DirectoryLock&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
        dir_ = other.dir_;
    }
    return *this;
}

bool DirectoryLock::hold(const std::string& host_dir) {
    const auto id = host_file_id(host_dir);
    if (!id) return false;
    // Compared by device and inode, so asking again for the same directory, even by another path,
    // keeps the lock already held.
    if (fd_ >= 0 && dir_ == *id) return true;
    // One object holds one directory. The old lock goes before the new one is tried, so when that
    // attempt fails neither is held.
    release();
    const int fd = ::open(host_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    // LOCK_NB makes this fail at once, instead of waiting, when someone else has the lock.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    dir_ = *id;
    return true;
}

void DirectoryLock::release() {
    if (fd_ >= 0) ::close(fd_);  // closing the last descriptor gives the lock up
    fd_ = -1;
}

std::optional<std::string> create_unique_file(const std::string& host_dir, const std::string& prefix,
                                              const std::string& suffix) {
    std::string pattern = (fs::path(host_dir) / (prefix + "XXXXXX" + suffix)).string();
    // mkstemps writes the chosen characters over the X's, so pattern then holds the real name; the
    // suffix length tells it where they stand. The file stays behind, empty, for the caller to use
    // and remove.
    const int fd = ::mkstemps(pattern.data(), static_cast<int>(suffix.size()));
    if (fd < 0) return std::nullopt;
    ::close(fd);
    return pattern;
}

namespace {

// Fixed buffers: a signal handler may call unlink, nothing that allocates.
constexpr size_t kKilledFiles = 8, kKilledPathMax = 4096;
// An empty string marks an unused slot. Static storage starts as zeros, so the handler finds valid
// slots even before the first list is set.
char killed_paths[kKilledFiles][kKilledPathMax];

extern "C" void remove_and_die(int sig) {
    for (auto& p : killed_paths)
        if (p[0]) ::unlink(p);
    // With the default action back, raising the signal again ends the process by that signal,
    // which is what its parent then sees.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

}  // namespace

void catch_stop_signals(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // Without SA_RESTART a blocking read or wait returns with EINTR, so the program gets to notice
    // the stop.
    action.sa_flags = 0;  // no SA_RESTART
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &action, nullptr);
}

// Each call replaces the whole list, and an empty one clears it. Paths after the eighth, or of
// 4096 bytes or more, are not taken in.
void remove_if_killed(const std::vector<std::string>& host_paths) {
    for (size_t i = 0; i < kKilledFiles; ++i) {
        const bool keep = i < host_paths.size() && host_paths[i].size() < kKilledPathMax;
        // The extra one copies the terminating null as well.
        if (keep) std::copy(host_paths[i].c_str(), host_paths[i].c_str() + host_paths[i].size() + 1, killed_paths[i]);
        else killed_paths[i][0] = '\0';
    }
    for (int sig : {SIGPIPE, SIGQUIT}) std::signal(sig, remove_and_die);
}

bool ReplacementFile::open_host(const std::string& host_target, bool append) {
    return open_target(host_target, nullptr, append);
}

bool ReplacementFile::open(const std::string& dos_target, bool append) {
    const auto host = to_host_path(dos_target);
    if (!host) return false;
    const auto root = drive_root(split_drive(dos_target).first);
    // The same rule as in File::open: a drive mapped to the host root has no directory to stay
    // beneath.
    const bool whole_machine = !root || fs::path(*root).lexically_normal() == "/";
    return open_target(*host, whole_machine ? nullptr : &*root, append);
}

namespace {

// Opens a host path, beneath root when one is given (open_beneath).
int open_maybe_beneath(const std::string* root, const std::string& host_path, int flags) {
    return root ? open_beneath(*root, host_path, flags) : ::open(host_path.c_str(), flags, 0666);
}

// A name for a temporary file beside `name`: ".name." and six random letters and digits.
std::string temporary_name(const std::string& name) {
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // Seeded once per process, at the first name.
    static std::mt19937_64 random{std::random_device{}()};
    std::string out = "." + name + ".";
    // The size less one leaves out the terminating null. "OUT.TXT" may give ".OUT.TXT.a8Kq2Z".
    for (int k = 0; k < 6; ++k) out += kChars[random() % (sizeof kChars - 1)];
    return out;
}

constexpr int kTemporaryNameTries = 100;

}  // namespace

// Prepares a write that shows under the target's name only when finished: the bytes go to a
// temporary file in the same directory, commit renames it over the target, and discard removes it.
// The same directory matters because rename does not work across file systems. Until commit, an
// existing regular target keeps its old content.
bool ReplacementFile::open_target(const std::string& host_target, const std::string* root, bool append) {
    discard();
    const fs::path target(host_target);
    const std::string name = target.filename().string();
    if (name.empty() || name == "." || name == "..") return false;
    const fs::path parent = target.has_parent_path() ? target.parent_path() : fs::path(".");
    // The directory is held open so that creating, renaming and unlinking all act in the same
    // place, even if its path changes in between.
    const int dir = open_maybe_beneath(root, parent.string(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return false;
    struct stat st {};
    const bool exists = ::fstatat(dir, name.c_str(), &st, 0) == 0;
    // Renaming over a device or a FIFO would put a plain file in its place, so these are written
    // directly. dir_ stays -1, by which commit and discard know that there is no temporary file.
    if (exists && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
        ::close(dir);
        const int flags = O_WRONLY | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
        const int fd = open_maybe_beneath(root, host_target, flags);
        if (fd < 0) return false;
        file_.fp_ = ::fdopen(fd, append ? "ab" : "wb");
        if (!file_.fp_) ::close(fd);
        return file_.fp_ != nullptr;
    }
    if (exists && !S_ISREG(st.st_mode)) {  // a directory is not replaced
        ::close(dir);
        return false;
    }
    int fd = -1;
    for (int k = 0; k < kTemporaryNameTries && fd < 0; ++k) {
        temp_name_ = temporary_name(name);
        // O_EXCL makes this fail when the name is taken, so no existing file is reused. Mode 0600
        // keeps it to the owner until the final permissions are set below.
        fd = ::openat(dir, temp_name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // Only a name already in use is worth another try; a full disk or a lack of permission
        // would fail again.
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        ::close(dir);
        temp_name_.clear();
        return false;
    }
    ::fchmod(fd, exists ? (st.st_mode & 07777) : new_file_mode());
    // Set before fdopen, so that if it fails, discard knows which file to unlink and which
    // directory to close.
    dir_ = dir;
    target_name_ = name;
    temp_ = (parent / temp_name_).string();
    file_.fp_ = ::fdopen(fd, "wb");
    if (!file_.fp_) {
        ::close(fd);
        discard();
        return false;
    }
    // Appending starts from a copy of the old content, and commit then swaps in old and new
    // together. If the copy fails, the target is left as it was.
    if (append && exists) {
        const int in = open_maybe_beneath(root, host_target, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (in < 0 || !copy_into(in, file_.fp_)) {
            discard();
            return false;
        }
    }
    return true;
}

// Clears all that refers to the temporary file without deleting it; the callers have renamed or
// unlinked it by then.
void ReplacementFile::close_directory() {
    if (dir_ >= 0) ::close(dir_);
    dir_ = -1;
    temp_.clear();
    temp_name_.clear();
    target_name_.clear();
}

// The order matters: flush, fsync, close, rename. With the data on disk before the name changes, a
// crash should not leave the target's name on a file whose content was not yet written out.
bool ReplacementFile::commit() {
    if (!file_.fp_) return false;
    const bool direct = dir_ < 0;
    // Direct output skips fsync, which devices and pipes need not support.
    const bool written = file_.flush() && !file_.error() && (direct || ::fsync(::fileno(file_.fp_)) == 0);
    // Closed even when writing failed, and its result counts, since closing can report a late
    // write error.
    const bool closed = std::fclose(file_.fp_) == 0;
    file_.fp_ = nullptr;
    if (direct) return written && closed;
    const bool done = written && closed && ::renameat(dir_, temp_name_.c_str(), dir_, target_name_.c_str()) == 0;
    // On any failure the temporary file goes and the old target stays.
    if (!done) ::unlinkat(dir_, temp_name_.c_str(), 0);
    close_directory();
    return done;
}

// Can be repeated, and does nothing after a commit, since both leave the stream closed and dir_ at
// -1. In direct mode it just closes; what was written has already gone out.
void ReplacementFile::discard() {
    file_.close();
    if (dir_ >= 0 && !temp_name_.empty()) ::unlinkat(dir_, temp_name_.c_str(), 0);
    close_directory();
}

bool file_exists(const std::string& dos_path) {
    const auto host = to_host_path(dos_path);
    std::error_code ec;
    // A directory counts as existing too, and an unmapped drive or an error as not existing.
    return host && fs::exists(*host, ec);
}

bool remove_file(const std::string& dos_path) {
    const auto host = to_host_path(dos_path);
    std::error_code ec;
    // False also when there was nothing to remove. An empty directory given by name is removed as
    // well.
    return host && fs::remove(*host, ec);
}

bool rename_file(const std::string& from_dos, const std::string& to_dos) {
    const auto from = to_host_path(from_dos);
    const auto to = to_host_path(to_dos);
    if (!from || !to) return false;
    std::error_code ec;
    // An existing target file is replaced. The rename fails when the two paths lie on different
    // file systems, as two mapped drives may.
    fs::rename(*from, *to, ec);
    return !ec;
}

std::optional<DirEntry> file_entry(const std::string& dos_path) {
    const auto host = to_host_path(dos_path);
    if (!host) return std::nullopt;
    return entry_of(*host);
}

std::vector<DirEntry> find_files(const std::string& dos_dir, const std::string& mask) {
    std::vector<DirEntry> out;
    // An empty name stands for the current directory of the current drive.
    const auto host = to_host_path(dos_dir.empty() ? current_dos_dir() : dos_dir);
    if (!host) return out;
    const fs::path dir(*host);
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return out;
    // A drive's root has no "." and "..", as on DOS.
    const auto root = drive_root(split_drive(dos_dir.empty() ? current_dos_dir() : dos_dir).first);
    if (!root || dir.lexically_normal() != fs::path(*root).lexically_normal()) {
        for (const char* dot : {".", ".."}) {
            if (mask_match(mask, dot) || mask == "*.*") {
                if (auto e = entry_of(dir / dot)) {
                    e->name = dot;
                    out.push_back(*e);
                }
            }
        }
    }
    std::vector<DirEntry> rest;
    fs::directory_iterator it(dir, ec);
    if (ec) return out;
    for (const auto& entry : it) {
        const std::string name = entry.path().filename().string();
        if (!mask_match(mask, name)) continue;
        // Entries that cannot be examined, such as broken links or files deleted meanwhile, are
        // left out.
        if (auto e = entry_of(entry.path())) rest.push_back(*e);
    }
    // The host lists entries in no fixed order. Sorting is by byte value, so capitals come before
    // small letters, and "." and ".." stay in front because they are kept apart.
    std::sort(rest.begin(), rest.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

std::optional<uint64_t> disk_free(const std::string& dos_dir) {
    const auto host = to_host_path(dos_dir.empty() ? current_dos_dir() : dos_dir);
    if (!host) return std::nullopt;
    std::error_code ec;
    const auto info = fs::space(*host, ec);
    if (ec) return std::nullopt;
    // Counts what an ordinary user may still use, which can be less than the free space when the
    // file system keeps a reserve.
    return info.available;
}

std::string program_dos_path() {
    std::error_code ec;
    // On Linux this link leads to the running program, however it was started.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return "C:\\delvekit";
    return to_dos_path(exe.string());
}

// By default, writing past the size limit kills the process. With the signal ignored the write
// fails with EFBIG instead, and the usual error checks see it.
void keep_running_past_file_size_limit() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace plat
