/*
 * Checks that TFileLock grants a folder lock to one holder at a time until Unlock, and that
 * RenameNoReplace fails with EEXIST on an existing target, leaving it untouched.
 */
#include "platform/filelock.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace fs = std::filesystem;

TEST(FileLock, OneHolderAtATimeAndRenamesNeverReplace)
{
    const fs::path dir = fs::temp_directory_path() / ("vl_lock_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    TFileLock first, second;
    EXPECT_EQ(first.Lock(dir.string()), TFileLock::TResult::Locked);
    // A second lock on the same folder reports Busy while the first is held.
    EXPECT_EQ(second.Lock(dir.string()), TFileLock::TResult::Busy);
    first.Unlock();
    EXPECT_EQ(second.Lock(dir.string()), TFileLock::TResult::Locked);

    std::ofstream(dir / "a") << "a";
    std::ofstream(dir / "b") << "b";
    // The target exists, so the rename fails and "b" keeps its content.
    EXPECT_FALSE(RenameNoReplace((dir / "a").string(), (dir / "b").string()));
    EXPECT_EQ(errno, EEXIST);
    std::string b;
    std::ifstream(dir / "b") >> b;
    EXPECT_EQ(b, "b");
    EXPECT_TRUE(RenameNoReplace((dir / "a").string(), (dir / "c").string()));
    EXPECT_TRUE(fs::exists(dir / "c") && !fs::exists(dir / "a"));
    fs::remove_all(dir);
}
