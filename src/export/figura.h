// A picture placed in the flow of a document's text, as the writers of the PDF and Word files
// receive it: the file's bytes and the width and alignment the editor gave it.
#pragma once

#include <string>

struct Figura {
    std::string bytes;  // the picture file as stored; empty when it could not be read
    double pct = 0;     // width in percent of the text width; ≤ 0 (or > 100) is the writer's own
    std::string align;  // "left", "right" or "center"; another text is the writer's default
};
