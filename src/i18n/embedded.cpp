/*
 * Finds a built-in text by scanning the table for an exact name.
 */
#include "i18n/embedded.h"

std::string_view embedded_text(std::string_view name) {
    for (std::size_t i = 0; i < kEmbeddedTextCount; ++i)
        if (name == kEmbeddedTexts[i].name) return kEmbeddedTexts[i].text;
    return {};
}
