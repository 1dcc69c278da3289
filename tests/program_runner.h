// Test helpers for the compiler's and the tools' tests: a scratch directory,
// whole files in and out, and a program run through the shell with its
// standard output and status.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>

inline std::string read_file(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void write_file(const std::filesystem::path &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// A new empty directory /tmp/NAME_XXXXXX for one test; empty when none can be made.
inline std::filesystem::path scratch_directory(const std::string &name)
{
    std::string pattern = "/tmp/" + name + "_XXXXXX";
    return mkdtemp(pattern.data()) ? std::filesystem::path(pattern) : std::filesystem::path();
}

struct run_result {
    std::string output; // standard output
    int status;         // the exit status, or 128 + the signal that ended it
};

// Runs a shell command line with standard input from /dev/null.
inline run_result run(const std::string &command)
{
    std::FILE *pipe = popen(("{ " + command + "\n} </dev/null").c_str(), "r");
    run_result result{"", -1};
    if (!pipe)
        return result;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.output.append(buffer, got);
    int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}
