// Small files made and read back by the tests.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace filetest {

// The whole content of `path` ("" when it cannot be read).
inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Writes `bytes` as the whole content of `path`, creating its folders.
inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// The protective copies a restore leaves in `copies` ("prima-del-ripristino." and a name of
// their own), oldest written first.
inline std::vector<std::filesystem::path> protective_copies(const std::filesystem::path& copies) {
    std::vector<std::filesystem::path> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(copies, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("prima-del-ripristino.") && name.ends_with(".tmelarchivio"))
            found.push_back(entry.path());
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return std::filesystem::last_write_time(a) < std::filesystem::last_write_time(b);
    });
    return found;
}

// The newest of them; an empty path when there is none.
inline std::filesystem::path protective_copy(const std::filesystem::path& copies) {
    const std::vector<std::filesystem::path> found = protective_copies(copies);
    return found.empty() ? std::filesystem::path() : found.back();
}

}  // namespace filetest
