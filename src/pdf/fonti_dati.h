// The bytes of the two fonts every PDF embeds: Liberation Sans 2.1.5 Regular and Bold, cut at
// build time to the characters the documents can print (the subsets are build products).
#pragma once

#include <string_view>

extern const std::string_view kLiberationSansRegular;
extern const std::string_view kLiberationSansBold;
