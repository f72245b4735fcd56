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

// LibreOffice's own release, as `soffice --version` names it ("7.4.7.2"); empty when it says
// nothing of the kind.
inline std::string libreoffice_release() {
    static const std::string release = [] {
        std::istringstream words(run_command("soffice --version 2>/dev/null"));
        std::string name, number;
        words >> name >> number;
        return name == "LibreOffice" ? number : std::string();
    }();
    return release;
}

// The start of a command that runs LibreOffice headless with a home and a profile of its own in
// `work` (parallel runs never share one). The profile is written beforehand as one that has
// already met this release: on a profile's first start of a release LibreOffice runs its
// graphics self-tests, which took five of the six seconds of each conversion and nine tenths of
// its memory. Where the release cannot be told, the profile starts empty and the run is slower.
inline std::string soffice_in(const std::filesystem::path& work) {
    const std::filesystem::path user = work / "profile" / "user";
    std::filesystem::create_directories(user);
    if (const std::string release = libreoffice_release(); !release.empty())
        std::ofstream(user / "registrymodifications.xcu")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
               "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
               "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
               "<item oor:path=\"/org.openoffice.Setup/Product\"><prop "
               "oor:name=\"ooSetupLastVersion\" oor:op=\"fuse\"><value>"
            << release << "</value></prop></item>\n</oor:items>\n";
    return "HOME='" + (work / "home").string() + "' soffice -env:UserInstallation=file://" +
           (work / "profile").string() + " --headless ";
}

// What LibreOffice headless makes of `files` in the format `filter` ("txt:Text:76" for plain
// text, "fodt" for flat OpenDocument with the styles it read), converted in one run; in the
// order of `files`.
inline std::vector<std::string> libreoffice_convert(const dbtest::TempDir& dir,
                                                    const std::vector<std::filesystem::path>& files,
                                                    const std::string& filter,
                                                    const std::string& extension) {
    const std::filesystem::path out = dir / "lo-out";
    std::filesystem::create_directories(out);
    std::string command =
        soffice_in(dir / "lo") + "--convert-to " + filter + " --outdir '" + out.string() + "'";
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
