// What the native menu's entries do: four tell the page to act, three open the Help documents.
//
// Guarantees: (1) the event entries send their event, with a null payload, and nothing else;
// (2) the Help documents are opened from the resource folder's "risorse/" when they are there and
// the system opens them, else the maker's web page is opened; an English interface gets the
// English web pages of the manual and role guide directly; (3) every failure is swallowed: a
// click never shows an error; (4) the interface language is read at every click, under the `Db`
// lock, and a failed read counts as Italian.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/app_error.h"

struct App;

// Opens a URI with the system; replaced in tests.
using SystemOpener = std::function<Status(const std::string& uri)>;

// Handles a click on the entry `id`. Unknown identifiers do nothing.
void handle_menu_event(App& app, std::string_view id, const SystemOpener& open);
void handle_menu_event(App& app, std::string_view id);

// Sends the named event to the page after checking its name (letters, digits, "-", "/", ":"
// and "_" only).
Status emit_menu_event(App& app, std::string_view name);

// The maker's web pages of the Help documents.
inline constexpr const char* kWebManualeIt = "https://www.tarvomelin.it/aiuto/manuale-utente";
inline constexpr const char* kWebManualeEn = "https://www.tarvomelin.it/en/help/user-manual";
inline constexpr const char* kWebGuidaIt = "https://www.tarvomelin.it/aiuto/guida-per-ruolo";
inline constexpr const char* kWebGuidaEn = "https://www.tarvomelin.it/en/help/role-guide";
inline constexpr const char* kWebConformita =
    "https://www.tarvomelin.it/aiuto/scheda-tecnica-allegato-II-14";
