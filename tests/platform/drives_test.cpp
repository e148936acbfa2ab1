// The current drive and directory the file selector moves between, and the print command.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "harness.h"
#include "platform/dosfs.h"
#include "platform/printer.h"

namespace fs = std::filesystem;

// Walks between C:, which follows the process's current directory, and F:, mapped to a second
// directory, checking that each one's place survives a switch to the other. The steps build on one
// another, so their order matters.
TEST(Drives, CurrentDriveAndDirectory) {
    dkt::TempDir here;
    dkt::TempDir other;
    fs::create_directories(other.path() / "SUB");
    other.write("SUB/F.TXT", "x");
    // Set explicitly because there are two temporary directories and C: must stand in this one.
    fs::current_path(here.path());
    plat::map_drive('F', other.path().string());
    EXPECT_NE(plat::mapped_drives().find('F'), std::string::npos);
    EXPECT_FALSE(plat::set_current_drive('Q'));  // not mapped

    // A path with a drive letter changes the drive as well as the directory.
    ASSERT_TRUE(plat::set_current_dir("F:\\SUB"));
    EXPECT_EQ(plat::current_drive(), 'F');
    EXPECT_EQ(plat::current_dos_dir(), "F:\\SUB");
    EXPECT_TRUE(plat::file_exists("F.TXT"));       // relative: on the current drive's directory
    EXPECT_TRUE(plat::file_exists("\\SUB\\F.TXT"));  // from the current drive's root
    EXPECT_EQ(fs::current_path(), here.path());       // C:'s directory is untouched

    ASSERT_TRUE(plat::set_current_drive('C'));
    EXPECT_EQ(plat::current_dos_dir(), plat::to_dos_path(here.path().string()));
    ASSERT_TRUE(plat::set_current_drive('F'));
    EXPECT_EQ(plat::current_dos_dir(), "F:\\SUB");  // each drive keeps its directory
    EXPECT_FALSE(plat::set_current_dir("F:\\NONE"));
    ASSERT_TRUE(plat::set_current_dir("F:\\"));
    EXPECT_EQ(plat::current_dos_dir(), "F:\\");
    // Ends on C:, so that later tests in the process do not start on F:.
    ASSERT_TRUE(plat::set_current_dir(plat::to_dos_path(here.path().string())));
    EXPECT_EQ(plat::current_drive(), 'C');
}

TEST(Printer, CommandAndStatus) {
    // Runs of blanks separate the arguments and yield no empty ones.
    setenv("DELVEKIT_PRINTER", "  tee   -a  /dev/null ", 1);
    EXPECT_EQ(plat::print_command(), (std::vector<std::string>{"tee", "-a", "/dev/null"}));
    EXPECT_EQ(plat::printer_status() & plat::kPrinterIoError, 0);
    {
        plat::PrintJob job;
        ASSERT_TRUE(job.start());
        EXPECT_TRUE(job.write("text\r\n", 6));
        EXPECT_TRUE(job.finish());
    }
    const char* path = std::getenv("PATH");
    // Copied, since setenv may invalidate the pointer getenv returned.
    const std::string saved = path ? path : "";
    unsetenv("DELVEKIT_PRINTER");
    setenv("PATH", "/nonexistent", 1);  // no lpr either
    // With the variable unset the command is looked up on PATH, and finding none sets the I/O
    // error bit and makes start fail.
    EXPECT_TRUE(plat::print_command().empty());
    EXPECT_EQ(plat::printer_status() & plat::kPrinterIoError, plat::kPrinterIoError);
    plat::PrintJob none;
    EXPECT_FALSE(none.start());
    // The environment belongs to the whole process, so PATH is put back for later tests.
    setenv("PATH", saved.c_str(), 1);
}
