#pragma once
// The Windows known folders, read at each call. A KSBY_* variable names the folder on every
// platform (an empty variable counts as unset); without it Windows answers through
// SHGetKnownFolderPath, and Linux reads the XDG variables and HOME. Nothing known gives an empty
// path (on Windows also reported through platform::warn, naming the folder).
//
//                            override               Windows          Linux
//   appDataFolder()          KSBY_APPDATA           RoamingAppData   $XDG_CONFIG_HOME,
//                                                                    else $HOME/.config
//   documentsFolder()        KSBY_DOCUMENTS         Documents        $XDG_DOCUMENTS_DIR,
//                                                                    else $HOME/Documents
//   publicDocumentsFolder()  KSBY_PUBLIC_DOCUMENTS  PublicDocuments  $XDG_PUBLICSHARE_DIR,
//                                                                    else $HOME/Public
//   programDataFolder()      KSBY_PROGRAMDATA       ProgramData      $XDG_DATA_HOME,
//                                                                    else $HOME/.local/share
#include <filesystem>
#include <string_view>

namespace platform {

std::filesystem::path appDataFolder();
std::filesystem::path documentsFolder();
std::filesystem::path publicDocumentsFolder();
std::filesystem::path programDataFolder();

// What Windows calls "C:\ProgramData\<rest>": the rest (a Windows text such as
// "Lockheed Martin\Prepar3D v5\scenery.cfg") below programDataFolder(), through toNativePath.
// Empty when the program-data folder is unknown.
std::filesystem::path programDataPath(std::string_view restAfterProgramData);

} // namespace platform
