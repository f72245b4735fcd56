// Reading back the DOCX and XLSX files the program writes with independent readers: python-docx
// (through tests/unit/read_docx.py), openpyxl (read_xlsx.py) and LibreOffice headless.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/json.h"
#include "db_test_support.h"

namespace docxtest {

inline std::string run_command(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    const int status = ::pclose(pipe);
    EXPECT_EQ(status, 0) << command << "\n" << out;
    return out;
}

inline void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// What python-docx reads from the file (see read_docx.py for the shape).
inline Json python_docx(const std::filesystem::path& file) {
    const std::string out =
        run_command("/usr/bin/python3 '" TARVOMELIN_SOURCE_DIR "/tests/unit/read_docx.py' '" +
                    file.string() + "' 2>&1");
    return Json::parse(out);
}

// What openpyxl reads from the workbook's sheet of 0-based index `sheet` (see read_xlsx.py).
inline Json openpyxl(const std::filesystem::path& file, int sheet = 0) {
    return Json::parse(run_command("/usr/bin/python3 '" TARVOMELIN_SOURCE_DIR
                                   "/tests/unit/read_xlsx.py' '" +
                                   file.string() + "' " + std::to_string(sheet) + " 2>&1"));
}

// What LibreOffice headless makes of `files` in the format `filter` ("txt:Text:76" for plain
// text, "fodt" for flat OpenDocument with the styles it read), converted in one run with a
// profile of its own so that parallel runs never share one; in the order of `files`.
inline std::vector<std::string> libreoffice_convert(const dbtest::TempDir& dir,
                                                    const std::vector<std::filesystem::path>& files,
                                                    const std::string& filter,
                                                    const std::string& extension) {
    const std::filesystem::path out = dir / "lo-out";
    std::filesystem::create_directories(out);
    std::string command = "HOME='" + (dir / "lo-home").string() +
                          "' libreoffice -env:UserInstallation=file://" +
                          (dir / "lo-profile").string() + " --headless --convert-to " + filter +
                          " --outdir '" + out.string() + "'";
    for (const auto& f : files) command += " '" + f.string() + "'";
    run_command(command + " 2>&1");
    std::vector<std::string> texts;
    for (const auto& f : files) {
        std::ifstream in(out / std::filesystem::path(f.filename()).replace_extension(extension),
                         std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        texts.push_back(text.str());
    }
    return texts;
}

inline std::vector<std::string> libreoffice_texts(const dbtest::TempDir& dir,
                                                  const std::vector<std::filesystem::path>& files) {
    return libreoffice_convert(dir, files, "txt:Text:76", ".txt");
}

// The paragraphs of the body (tables skipped), each as {jc, runs}.
inline std::vector<Json> paragraphs(const Json& read) {
    std::vector<Json> out;
    for (const Json& block : read["body"])
        if (block.contains("p")) out.push_back(block["p"]);
    return out;
}

// The text of a paragraph's runs joined.
inline std::string text_of(const Json& paragraph) {
    std::string text;
    for (const Json& run : paragraph["runs"]) text += run["t"].get<std::string>();
    return text;
}

}  // namespace docxtest
