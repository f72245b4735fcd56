// Opening files, folders and web addresses with the user's default applications, and showing a
// file in the file manager.
//
// Guarantees: (1) only http, https, mailto and tel addresses are handed to the system as web
// addresses, and never one holding blanks or control characters; (2) only absolute paths of
// existing files or folders are opened or shown; (3) the system receives one URI as one
// argument: nothing here goes through a shell; (4) when the environment variable
// TARVOMELIN_TEST_OPEN_LOG names a file, nothing is launched at all: what would be handed to
// the system is appended to that file as one line (a file or folder as its absolute path, an
// address as given), after the same checks. These calls use GIO only (no GTK), so they may
// run on any thread; `reveal_path` may wait up to a few seconds on the session bus.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/app_error.h"

// Opens a URI (file:, http:, …) with the system's default application for it.
Status open_with_system(const std::string& uri);

// True for the addresses that go to the default application: "http:", "https:", "mailto:" and
// "tel:" (scheme in any letter case), without blanks or control characters.
bool is_external_url(std::string_view url);

// Opens such an address; refuses any other one.
Status open_external_url(std::string_view url);

// Opens a file or a folder (a folder in the file manager).
Status open_path(const std::filesystem::path& path);

// Shows a file selected in its folder, through the file manager's FileManager1 service on the
// session bus; without it, opens the folder that holds the file.
Status reveal_path(const std::filesystem::path& path);
