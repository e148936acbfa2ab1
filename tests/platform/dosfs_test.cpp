// DOS drives, paths and directory entries over the host file system.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"
#include "platform/dosfs.h"

namespace fs = std::filesystem;

// Each DOS path goes through to_host_path and is compared with the expected host path after
// lexical normalization, so doubled slashes make no difference. The tests here run in a TempDir
// that is also the process's current directory, which is why names without a drive letter resolve
// inside it.
TEST(DosPaths, DrivesMapToDirectoriesAndNamesMatchWithoutRegardToCase) {
    dkt::TempDir dir;
    fs::create_directories(dir.path() / "Data" / "Sub");
    dir.write("Data/Sub/POST.DAT", "x");
    plat::map_drive('e', dir.path().string());
    const std::string root = dir.path().string();
    // A part that exists on the host takes the host's spelling, as DATA becomes Data; a part with
    // no match is passed on as typed, and so is what follows it, as in NOPE/X.
    const std::pair<const char*, std::string> cases[] = {
        {"E:\\DATA\\SUB\\post.dat", root + "/Data/Sub/POST.DAT"},
        {"e:\\data\\sub\\Post.Dat", root + "/Data/Sub/POST.DAT"},
        {"E:DATA\\SUB\\POST.DAT", root + "/Data/Sub/POST.DAT"},     // relative to the drive's root
        {"E:\\DATA\\NEW.TXT", root + "/Data/NEW.TXT"},              // a new file keeps its name
        {"E:\\NOPE\\X", root + "/NOPE/X"},
        {"data\\sub\\post.dat", root + "/Data/Sub/POST.DAT"},       // C:, the current directory
    };
    for (const auto& [dos, host] : cases) {
        auto got = plat::to_host_path(dos);
        // ASSERT, because the next line dereferences the optional.
        ASSERT_TRUE(got) << dos;
        EXPECT_EQ(fs::path(*got).lexically_normal(), fs::path(host).lexically_normal()) << dos;
    }
    // A letter with no mapping gives no path at all, unlike a missing file on a mapped drive.
    EXPECT_FALSE(plat::to_host_path("Q:\\X"));

    // As on DOS, the parent of a drive's root is the root: ".." never leaves the directory
    // the drive is mapped to, however the root was written when it was mapped.
    plat::map_drive('F', root + "/Data/");
    // In the third case DATA is entered and left, two more ".." stay at the root, DATA\SUB is
    // entered and left again, and X lands in the root.
    const std::pair<const char*, std::string> climbs[] = {
        {"E:\\..\\..\\..\\etc\\passwd", root + "/etc/passwd"},
        {"E:..\\..\\DATA\\SUB\\POST.DAT", root + "/Data/Sub/POST.DAT"},
        {"E:\\DATA\\..\\..\\..\\DATA\\SUB\\..\\..\\X", root + "/X"},
        {"F:\\..\\Sub\\POST.DAT", root + "/Data/Sub/POST.DAT"},
        {"F:\\SUB\\..\\..\\..", root + "/Data"},
        {"C:\\..\\..\\etc\\HOSTNAME", "/etc/hostname"},
    };
    // value_or turns a missing path into a plain mismatch, so the loop goes on to the other cases.
    for (const auto& [dos, host] : climbs)
        EXPECT_EQ(fs::path(plat::to_host_path(dos).value_or("")).lexically_normal(),
                  fs::path(host).lexically_normal())
            << dos;
    // The listing of a drive's root holds no "." or ".." entries; a subdirectory's listing starts
    // with them, as the next test shows.
    std::vector<std::string> at_root;
    for (const auto& e : plat::find_files("F:\\", "*.*")) at_root.push_back(e.name);
    EXPECT_EQ(at_root, std::vector<std::string>{"Sub"});
    EXPECT_EQ(plat::to_host_path("C:\\etc\\HOSTNAME").value_or(""), "/etc/hostname");
    EXPECT_EQ(plat::current_dos_dir(), "C:" + [&] {
        std::string s = root;
        for (char& c : s) c = c == '/' ? '\\' : c;
        return s;
    }());
}

TEST(DosPaths, DirectoryEntriesWithMasksDatesAndSizes) {
    dkt::TempDir dir;
    dir.write("SEARCH.SET", "12345");
    dir.write("other.set", "");
    dir.write("notes.txt", "");
    dir.write("a-very-long-name.set", "");
    // The mask ignores case and is not held to eight characters before the dot.
    const auto entries = plat::find_files(plat::current_dos_dir(), "*.SET");
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.name);
    // The order is by byte value, so capital S (0x53) comes before small a (0x61).
    EXPECT_EQ(names, (std::vector<std::string>{"SEARCH.SET", "a-very-long-name.set", "other.set"}));
    const auto all = plat::find_files(plat::current_dos_dir(), "*.*");
    // Four files plus "." and ".."; ASSERT guards the indexing below.
    ASSERT_GE(all.size(), 6u);
    EXPECT_EQ(all[0].name, ".");
    EXPECT_EQ(all[1].name, "..");
    EXPECT_EQ(all[0].attrib & plat::kAttrDirectory, plat::kAttrDirectory);

    auto e = plat::file_entry("SEARCH.SET");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->size, 5u);
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // A DOS date packs the year since 1980 from bit 9 up and the month in bits 5 to 8, while
    // tm_year counts from 1900: 2024 gives 124 + 1900 - 1980 = 44.
    EXPECT_EQ(e->date >> 9, tm.tm_year + 1900 - 1980);
    EXPECT_EQ((e->date >> 5) & 15, tm.tm_mon + 1);
    EXPECT_FALSE(plat::file_entry("MISSING.SET"));
    EXPECT_TRUE(plat::disk_free("").value_or(0) > 0);
}

TEST(DosFiles, OpenReadSeekRenameRemove) {
    dkt::TempDir dir;
    plat::File f;
    ASSERT_TRUE(f.open("HITS.GBG", "wb"));
    EXPECT_EQ(f.write("abcdefgh", 8), 8u);
    f.close();
    ASSERT_TRUE(plat::rename_file("HITS.GBG", "leftside.gbg"));
    ASSERT_TRUE(f.open("LEFTSIDE.GBG", "rb"));  // found without regard to case
    EXPECT_EQ(f.size(), 8);
    ASSERT_TRUE(f.seek(6));
    char buf[8] = {};
    // Two of the eight bytes lie past offset 6, so a longer read returns the short count.
    EXPECT_EQ(f.read(buf, 8), 2u);
    EXPECT_EQ(std::string(buf, 2), "gh");
    f.close();
    EXPECT_TRUE(plat::remove_file("leftside.gbg"));
    EXPECT_FALSE(plat::remove_file("leftside.gbg"));
    EXPECT_FALSE(f.open(".", "rb"));  // a directory is not a file
}

// A replaced file is written under a temporary name in the target's own directory, found
// beneath the drive as the target is: a symbolic link in the drive leads neither the
// temporary file nor the renamed one out of it.
TEST(DosFiles, ReplacementStaysInTheTargetsDirectoryBeneathTheDrive) {
    dkt::TempDir outside;
    outside.write("FAR.SET", "old");
    dkt::TempDir drive;
    fs::create_directory(drive.path() / "SUB");
    fs::create_directory_symlink(outside.path(), drive.path() / "OUT");
    fs::create_symlink(outside.path() / "FAR.SET", drive.path() / "LINK.SET");
    plat::map_drive('E', drive.path().string());
    const auto names_in = [](const fs::path& dir) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };

    {  // beside the target while written, then renamed over it
        plat::ReplacementFile f;
        ASSERT_TRUE(f.open("E:\\SUB\\X.SET"));
        EXPECT_EQ(fs::canonical(fs::path(f.temp_path()).parent_path()), fs::canonical(drive.path() / "SUB"));
        ASSERT_EQ(f.file().write("new", 3), 3u);
        ASSERT_TRUE(f.commit());
        EXPECT_EQ(dkt::ReadFile(drive.path() / "SUB" / "X.SET"), "new");
        EXPECT_EQ(names_in(drive.path() / "SUB"), std::vector<std::string>{"X.SET"});
    }
    {  // a directory that is a link out of the drive is refused
        plat::ReplacementFile f;
        EXPECT_FALSE(f.open("E:\\OUT\\X.SET"));
        EXPECT_FALSE(f.commit());
        EXPECT_EQ(names_in(outside.path()), std::vector<std::string>{"FAR.SET"});
    }
    {  // a link out of the drive as the target is replaced by the new file, in the drive
        plat::ReplacementFile f;
        ASSERT_TRUE(f.open("E:\\LINK.SET"));
        EXPECT_EQ(fs::canonical(fs::path(f.temp_path()).parent_path()), fs::canonical(drive.path()));
        ASSERT_EQ(f.file().write("mine", 4), 4u);
        ASSERT_TRUE(f.commit());
        EXPECT_EQ(dkt::ReadFile(outside.path() / "FAR.SET"), "old");
        EXPECT_FALSE(fs::is_symlink(drive.path() / "LINK.SET"));
        EXPECT_EQ(dkt::ReadFile(drive.path() / "LINK.SET"), "mine");
    }
    {  // not committed: no file, no temporary file
        plat::ReplacementFile f;
        ASSERT_TRUE(f.open("E:\\SUB\\Y.SET"));
        f.discard();
        EXPECT_EQ(names_in(drive.path() / "SUB"), std::vector<std::string>{"X.SET"});
    }
}
