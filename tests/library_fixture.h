// Test helper: a fixture that starts every test from the library's start
// values (library_reset) with a directory of its own for the files it writes,
// and leaves the library closed and the directory removed.
#pragma once
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/library_reset.h"

class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qs::library_reset();
        dir_ = std::filesystem::path(::testing::TempDir()) /
               ("quillscope_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override
    {
        qs::library_reset();
        std::filesystem::remove_all(dir_);
    }

    std::filesystem::path dir_;
};
