/*
 * Creates a temporary home folder, points the environment at it and deletes it at exit. The path
 * held by homePath also serves as the mark that setup has run.
 */
#include "TemporaryHome.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace quorvane::test
{

namespace
{

// A function-local static is built on first use, so it is ready even during static initialisation.
// It is built before removeHome is registered, so it also outlives that call.
std::string& homePath()
{
    static std::string path;
    return path;
}

void removeHome()
{
    // The error code overload keeps a failed deletion from throwing during exit.
    std::error_code ignored;
    std::filesystem::remove_all(homePath(), ignored);
}

} // namespace

void useTemporaryHome()
{
    if (!homePath().empty())
        return;

    // Plain C++ only: this may run during static initialisation, before JUCE is set up.
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/qv-home-XXXXXX";

    // mkdtemp replaces the X characters in place, so pattern then holds the real path.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary home");

    homePath() = pattern;
    const auto config = pattern + "/.config";
    std::filesystem::create_directories(config);

    setenv("HOME", pattern.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    unsetenv("XDG_MUSIC_DIR");
    unsetenv("QUORVANE_INSTALLATION_CONFIG");
    std::atexit(removeHome);
}

juce::File temporaryHome()
{
    return juce::File(juce::String(homePath()));
}

} // namespace quorvane::test
