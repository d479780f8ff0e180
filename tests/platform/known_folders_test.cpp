/*
 * For each of the four known folders, checks that its override variable beats the system's answer,
 * that an empty override is ignored, and that non-ASCII override text comes back unchanged as
 * UTF-8.
 */
#include "platform/known_folders.h"
#include "platform/utf8_path.h"
#include "support/scoped_env.h"

#include <gtest/gtest.h>

namespace {

using ksb::test::ScopedEnv;

struct Folder {
    const char* name;
    std::filesystem::path (*get)();
    const char* override;
};

const Folder kFolders[] = {
    {"application data", &platform::appDataFolder, "KSBY_APPDATA"},
    {"documents", &platform::documentsFolder, "KSBY_DOCUMENTS"},
    {"public documents", &platform::publicDocumentsFolder, "KSBY_PUBLIC_DOCUMENTS"},
    {"program data", &platform::programDataFolder, "KSBY_PROGRAMDATA"},
};

TEST(KnownFoldersTest, TheOverrideWinsOnEveryPlatformAndEmptyCountsAsUnset) {
    for (const Folder& f : kFolders) {
        SCOPED_TRACE(f.name);
        std::filesystem::path system;
        {
            ScopedEnv unset(f.override, std::nullopt);
            // The folder the system gives with the override unset, used as the reference for the
            // empty-override check.
            system = f.get();
        }
        {
            ScopedEnv empty(f.override, "");
            EXPECT_EQ(f.get(), system);
        }
        // The override need not exist on disk; it is returned as given.
        ScopedEnv set(f.override, "/o/missing folder");
        EXPECT_EQ(f.get(), std::filesystem::path("/o/missing folder"));
        ScopedEnv wide(f.override, "/o/zweiter Ördner");
        // Compared as UTF-8 text, so the result does not depend on how the platform's path type
        // encodes the non-ASCII letter.
        EXPECT_EQ(platform::utf8FromPath(f.get()), "/o/zweiter Ördner");
    }
}

} // namespace
