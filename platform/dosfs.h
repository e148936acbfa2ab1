// DOS drives, paths and files on a Linux file system. Inside the program every path is a
// DOS path ("E:\DB\POST.DAT"); a drive table maps letters to host directories.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace plat {

// ---------------------------------------------------------------- drives and paths
// C: maps to "/" and is the current drive; its current directory is the process's.
void map_drive(char letter, const std::string& host_dir);
std::optional<std::string> drive_root(char letter);
void load_drive_environment();  // DELVEKIT_DRIVE_X=DIR for any letter X

// The current directory as a DOS path ("C:\home\ann"), without a trailing backslash
// except for a root ("C:\").
std::string current_dos_dir();

// The current drive (C: at start) and the letters of all mapped drives, in order.
char current_drive();
std::string mapped_drives();
// Makes a mapped drive current (its own current directory is kept, as on DOS).
bool set_current_drive(char letter);
// Makes an existing directory (a DOS path with a drive) current on its drive and its
// drive the current drive; C:'s current directory is the process's working directory.
bool set_current_dir(const std::string& dos_dir);

// Translate a DOS path to a host path. Relative paths are relative to the current
// directory; a path without a drive is on the current drive. Each existing component is
// matched case-insensitively when the exact name does not exist; ".." in a drive's root
// stays there, so no path leaves the directory its drive is mapped to. Returns nothing
// for a drive that is not mapped.
std::optional<std::string> to_host_path(const std::string& dos_path);

// A DOS path (its drive ignored) as a host path beneath a host directory, translated as
// a drive's paths are (".." stops at the directory); nothing when a symbolic link on the
// way leads outside the directory. Files of a mapped drive other than C: are opened
// beneath its directory in the same way.
std::optional<std::string> host_path_beneath(const std::string& root_dir, const std::string& dos_path);

// The DOS path of a host path when it lies under a mapped drive (C: covers everything).
std::string to_dos_path(const std::string& host_path);

// ---------------------------------------------------------------- files
// What identifies an open file's contents: its device and inode, size and modification
// time (a file replaced or changed has another stamp).
struct FileStamp {
    uint64_t device = 0, inode = 0;
    int64_t size = 0, modified_ns = 0;
    bool operator==(const FileStamp&) const = default;
};

// An open file: RAII around a C stream. Binary unless opened with a "t" mode.
class File {
public:
    File() = default;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    File(File&& other) noexcept : fp_(other.fp_) { other.fp_ = nullptr; }
    File& operator=(File&& other) noexcept;
    ~File() { close(); }

    // mode as for fopen ("rb", "r+b", "wb", "w", "r"); the path is a DOS path.
    bool open(const std::string& dos_path, const char* mode);
    // Opens a host path directly (tools and tests).
    bool open_host(const std::string& host_path, const char* mode);
    void close();
    [[nodiscard]] bool is_open() const { return fp_ != nullptr; }

    bool seek(int64_t offset);        // from the start
    bool seek_end();
    [[nodiscard]] int64_t tell() const;
    [[nodiscard]] int64_t size() const;  // without moving the position
    size_t read(void* buf, size_t n);    // bytes read (short at end of file or on error)
    // Reads at an offset without using or moving the position: safe from several threads
    // at once on a file opened for reading. Bytes read (short at end of file or on error).
    size_t read_at(void* buf, size_t n, int64_t offset) const;
    // Tells the system that n bytes at offset will be read soon (a hint: nothing happens
    // when it cannot be given).
    void will_need(int64_t offset, size_t n) const;
    [[nodiscard]] std::optional<FileStamp> stamp() const;
    size_t write(const void* buf, size_t n);
    int getc();                          // EOF (-1) at end
    bool flush();
    // Cuts the file to size bytes and positions it at the new end (after a failed write).
    bool truncate(int64_t size);
    [[nodiscard]] bool error() const;
    std::FILE* stream() { return fp_; }

private:
    // root: the host directory the path must stay beneath, symbolic links included.
    bool open_at(const std::string& host_path, const char* mode, const std::string* root);
    friend class ReplacementFile;
    friend std::optional<struct FileId> file_id(const File& file);
    std::FILE* fp_ = nullptr;
};

// Device and inode: every name of one file (a link, a symbolic link, a path through
// another drive) gives the same identity.
struct FileId {
    uint64_t dev = 0, ino = 0;
    friend bool operator==(const FileId&, const FileId&) = default;
};
// The file a host path names (symbolic links followed); nothing when there is none.
std::optional<FileId> host_file_id(const std::string& host_path);
// The file an open File reads or writes.
std::optional<FileId> file_id(const File& file);

// Creates an empty file of a name no other file has in a host directory, beginning with
// prefix and ending with suffix; its host path, or nothing when it cannot be made.
std::optional<std::string> create_unique_file(const std::string& host_dir, const std::string& prefix,
                                              const std::string& suffix);

// An advisory lock on a directory that one process at a time can hold (flock): a
// program's claim on the hit files of that directory. Released when the object goes or
// the process ends.
class DirectoryLock {
public:
    DirectoryLock() = default;
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;
    DirectoryLock(DirectoryLock&& other) noexcept;
    DirectoryLock& operator=(DirectoryLock&& other) noexcept;
    ~DirectoryLock() { release(); }
    // Holds the lock on a host directory, taking it without waiting when it is not yet
    // held here (a lock on another directory is given up first); false when another
    // process holds it.
    bool hold(const std::string& host_dir);
    void release();

private:
    int fd_ = -1;
    FileId dir_;
};

// Calls handler for SIGINT, SIGTERM and SIGHUP. A system call they interrupt is not
// restarted: a write blocked on a full pipe returns, so that the run can stop.
void catch_stop_signals(void (*handler)(int));

// Host paths of files to remove should a signal end the process (SIGPIPE from a closed
// pipe, SIGQUIT) before it removes them itself; each call replaces the list (at most 8).
void remove_if_killed(const std::vector<std::string>& host_paths);

// A file written under a unique temporary name beside its target and renamed over the
// target by commit(), so that the target holds its old contents or the whole new file:
// a failed write, an exception or an interruption never leaves a partial one (without
// commit() the temporary file is removed). The temporary file is made in the target's
// directory as it was resolved when opened, and renamed within it.
class ReplacementFile {
public:
    ReplacementFile() = default;
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;
    ~ReplacementFile() { discard(); }
    // The target as a host path; append: the new file starts as a copy of the target's
    // bytes (when the target exists). The new file keeps an existing target's permissions.
    // A target that is a device or a FIFO (/dev/null, a pipe) is written directly: there
    // is no file to replace.
    bool open_host(const std::string& host_target, bool append = false);
    // The target as a DOS path: its directory is found beneath the drive's directory as
    // File::open finds a file (no symbolic link leads out of it), so that neither the
    // temporary file nor the renamed one ever lies outside the drive.
    bool open(const std::string& dos_target, bool append = false);
    File& file() { return file_; }
    // Writes what is buffered, closes and renames into place; false when any of it failed
    // (the temporary file is then removed and the target is as it was).
    bool commit();
    void discard();
    // The temporary file's host path while one is open.
    [[nodiscard]] const std::string& temp_path() const { return temp_; }

private:
    // root: the directory the target must stay beneath (nothing: the whole machine).
    bool open_target(const std::string& host_target, const std::string* root, bool append);
    void close_directory();
    File file_;
    int dir_ = -1;  // the target's directory while a temporary file is open
    std::string temp_, temp_name_, target_name_;
};

// Bytes of an open file seen in memory, read-only, without copying them (the file's pages
// in the page cache are mapped). Only a range that lies inside the file, as its size is
// when mapped, can be mapped.
class FileView {
public:
    FileView() = default;
    FileView(const FileView&) = delete;
    FileView& operator=(const FileView&) = delete;
    ~FileView() { unmap(); }
    // False when the range does not lie inside the file or cannot be mapped.
    bool map(File& file, int64_t offset, size_t length);
    // The same for a file opened for reading, safe from several threads at once (the file's
    // position is neither used nor moved).
    bool map_shared(const File& file, int64_t offset, size_t length);
    void unmap();
    // Tells the system that the n bytes at offset of the view will be read soon (a hint).
    void will_need(size_t offset, size_t n) const;
    [[nodiscard]] const uint8_t* data() const { return data_; }
    [[nodiscard]] size_t size() const { return length_; }

private:
    bool map_range(int fd, int64_t file_size, int64_t offset, size_t length);
    void* base_ = nullptr;
    size_t mapped_ = 0;
    const uint8_t* data_ = nullptr;
    size_t length_ = 0;
};

// Whether a host path names something that exists but is not a regular file (a
// directory, a FIFO, a device): such a thing is never read as a file.
bool is_other_than_file(const std::string& host_path);

bool file_exists(const std::string& dos_path);
bool remove_file(const std::string& dos_path);
bool rename_file(const std::string& from_dos, const std::string& to_dos);

// Directory entry data as DOS keeps it.
struct DirEntry {
    std::string name;   // as on disk
    uint8_t attrib = 0; // 0x10 directory, 0x01 read-only, 0x20 archive
    uint16_t time = 0;  // hour << 11 | minute << 5 | seconds / 2
    uint16_t date = 0;  // (year - 1980) << 9 | month << 5 | day
    uint32_t size = 0;
};
constexpr uint8_t kAttrReadOnly = 0x01;
constexpr uint8_t kAttrDirectory = 0x10;
constexpr uint8_t kAttrArchive = 0x20;

std::optional<DirEntry> file_entry(const std::string& dos_path);

// Directory search: every entry of a DOS directory whose name matches a DOS mask
// ("*.SET", case-insensitive), "." and ".." first for a directory that is not the root
// of its drive.
std::vector<DirEntry> find_files(const std::string& dos_dir, const std::string& mask);

// Free bytes on the file system holding a DOS directory (or the current directory when
// empty); nothing when it cannot be measured.
std::optional<uint64_t> disk_free(const std::string& dos_dir);

// Makes a write past the process's file-size limit (ulimit -f) fail like a write to a
// full disk, instead of ending the process with SIGXFSZ.
void keep_running_past_file_size_limit();

// The DOS path of the running executable (from /proc/self/exe).
std::string program_dos_path();

}  // namespace plat
