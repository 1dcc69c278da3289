// Choosing the translation of a help file by the user's language: the
// environment's precedence, the names tried, and the public calls and
// qsview that use the choice.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "engine/language.h"
#include "quillscope.h"
#include "tests/help_file_writer.h"
#include "tests/library_fixture.h"
#include "tests/program_runner.h"

using namespace qs;

namespace {

// The environment a case sees; getenv's stand-in reads it.
std::map<std::string, std::string> environment;

char *fake_getenv(const char *name)
{
    auto found = environment.find(name);
    return found == environment.end() ? nullptr : found->second.data();
}

class LanguageTest : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        for (const char *name : {"app.hlp", "app.ru.hlp", "app.pt_BR.hlp", "app.de.hlp", "plain", "plain.ru"})
            write_file(dir_ / name, "x");
        std::filesystem::create_directory(dir_ / "app.fr.hlp"); // not a regular file
    }

    std::string chosen(const char *name)
    {
        std::string path = (dir_ / name).string();
        char out[4096];
        const char *result = language_help_path(path.c_str(), fake_getenv, out, sizeof out);
        std::string chosen = result;
        return chosen.substr(dir_.string().size() + 1);
    }
};

TEST_F(LanguageTest, EnvironmentDecidesInItsOrder)
{
    struct test_case {
        std::map<std::string, std::string> env;
        const char *expected;
    } cases[] = {
        {{}, "app.hlp"},
        {{{"LANG", "ru_RU.UTF-8"}}, "app.ru.hlp"},      // ll_CC missing, ll there
        {{{"LANG", "pt_BR.UTF-8"}}, "app.pt_BR.hlp"},   // ll_CC there
        {{{"LANG", "pt_PT.UTF-8"}}, "app.hlp"},         // neither pt_PT nor pt
        {{{"LANG", "de_AT.UTF-8@euro"}}, "app.de.hlp"}, // codeset and modifier left out
        {{{"LANG", "fr_FR.UTF-8"}}, "app.hlp"},         // app.fr.hlp is a directory
        {{{"LC_MESSAGES", "ru_RU"}, {"LANG", "de_DE"}}, "app.ru.hlp"},
        {{{"LC_ALL", "de_DE"}, {"LC_MESSAGES", "ru_RU"}, {"LANG", "pt_BR"}}, "app.de.hlp"},
        {{{"LC_ALL", ""}, {"LANG", "ru_RU"}}, "app.ru.hlp"}, // an empty variable is not set
        // LANGUAGE comes first, entry by entry, each as ll_CC then ll.
        {{{"LANGUAGE", "ja:pt_BR:ru"}, {"LANG", "de_DE.UTF-8"}}, "app.pt_BR.hlp"},
        {{{"LANGUAGE", "ru_UA:de"}, {"LANG", "de_DE.UTF-8"}}, "app.ru.hlp"},
        {{{"LANGUAGE", "ja::"}, {"LANG", "de_DE.UTF-8"}}, "app.de.hlp"}, // then the locale
        // ... but not when the locale is C or POSIX.
        {{{"LANGUAGE", "ru"}, {"LANG", "C"}}, "app.hlp"},
        {{{"LANGUAGE", "ru"}, {"LC_ALL", "POSIX"}, {"LANG", "de_DE"}}, "app.hlp"},
        {{{"LANGUAGE", "ru"}, {"LANG", "C.UTF-8"}}, "app.hlp"},
        {{{"LANGUAGE", "ru"}}, "app.hlp"},
        // A language that could reach another directory names none.
        {{{"LANG", "../app"}}, "app.hlp"},
        {{{"LANGUAGE", "x/y:ru"}, {"LANG", "de_DE"}}, "app.ru.hlp"},
    };
    for (const test_case &c : cases) {
        environment = c.env;
        std::string described;
        for (const auto &[name, value] : c.env)
            described += name + "=" + value + " ";
        EXPECT_EQ(chosen("app.hlp"), c.expected) << described;
    }
    // A file name without an extension gets the language at its end.
    environment = {{"LANG", "ru_RU.UTF-8"}};
    EXPECT_EQ(chosen("plain"), "plain.ru");
    environment.clear();
}

TEST_F(LanguageTest, OpenTranslatedOpensAndNamesTheChosenFile)
{
    std::string base = (dir_ / "help.hlp").string(), russian = (dir_ / "help.ru.hlp").string();
    ASSERT_TRUE(write_help_file(base, {{"INDEX", "English\n"}}));
    ASSERT_TRUE(write_help_file(russian, {{"INDEX", "Russian\n"}}));
    EXPECT_EQ(qs_opened_file(), nullptr);

    const char *saved_names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    std::map<std::string, std::string> saved;
    for (const char *name : saved_names)
        if (const char *value = std::getenv(name))
            saved[name] = value;
    struct test_case {
        const char *name, *value;
        std::string expected;
    } cases[] = {
        {"LANGUAGE", "ru", russian}, // LANG below keeps the locale from being C
        {"LC_ALL", "ru_RU.UTF-8", russian},
        {"LANG", "ru_RU.UTF-8", russian},
        {"LANG", "de_DE.UTF-8", base},
    };
    for (const test_case &c : cases) {
        for (const char *name : saved_names)
            unsetenv(name);
        setenv(c.name, c.value, 1);
        if (std::strcmp(c.name, "LANGUAGE") == 0)
            setenv("LANG", "en_GB.UTF-8", 1);
        EXPECT_EQ(qs_open_translated(base.c_str(), 0, nullptr), QS_OK) << c.name << "=" << c.value;
        ASSERT_NE(qs_opened_file(), nullptr);
        EXPECT_EQ(qs_opened_file(), c.expected) << c.name << "=" << c.value;
    }
    for (const char *name : saved_names)
        unsetenv(name);
    for (const auto &[name, value] : saved)
        setenv(name.c_str(), value.c_str(), 1);

    // qs_open names what it was given; a failed open and qs_close leave none.
    EXPECT_EQ(qs_open(base.c_str(), 0, nullptr), QS_OK);
    EXPECT_EQ(qs_opened_file(), base);
    qs_close();
    EXPECT_EQ(qs_opened_file(), nullptr);
    EXPECT_EQ(qs_open((dir_ / "none.hlp").c_str(), 0, nullptr), QS_CANNOT_OPEN);
    EXPECT_EQ(qs_opened_file(), nullptr);
}

// qsview picks the translation; --exact opens the file named. The Russian
// file here is no help file, so which one was opened shows in the result.
TEST_F(LanguageTest, ViewerPicksTheTranslationUnlessExact)
{
    std::string base = (dir_ / "view.hlp").string();
    ASSERT_TRUE(write_help_file(base, {{"INDEX", "English\n"}}));
    write_file(dir_ / "view.ru.hlp", "not a help file");
    std::string qsview = std::string(QS_BINARY_DIR) + "/qsview";
    std::string env = "env -u LC_ALL -u LC_MESSAGES -u LANGUAGE LANG=ru_RU.UTF-8 ";
    run_result translated = run(env + qsview + " " + base + " 2>&1");
    EXPECT_EQ(translated.status, 1);
    EXPECT_NE(translated.output.find("Unable to Open File: " + (dir_ / "view.ru.hlp").string()), std::string::npos)
        << translated.output;
    run_result exact = run(env + qsview + " --exact " + base);
    EXPECT_EQ(exact.status, 0) << exact.output;
    run_result english = run("env -u LC_ALL -u LC_MESSAGES -u LANGUAGE LANG=en_US.UTF-8 " + qsview + " " + base);
    EXPECT_EQ(english.status, 0) << english.output;
}

} // namespace
