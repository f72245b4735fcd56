// Reading back the DOCX and XLSX files the program writes with independent readers: python-docx
// (through tests/unit/read_docx.py), openpyxl (read_xlsx.py), both served by readers.py, and
// LibreOffice headless.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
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

// The Python readers (tests/unit/readers.py), one process for the whole test process: the
// interpreter, python-docx and openpyxl start once, where a run per file read started them a few
// hundred times. Requests go one at a time; the answer is what the reader printed.
class PythonReaders {
  public:
    static std::string read(const std::vector<std::string>& request) {
        static PythonReaders readers;
        std::lock_guard<std::mutex> hold(readers.mutex_);
        return readers.ask(request);
    }

  private:
    PythonReaders() {
        int to_child[2], from_child[2];
        if (::pipe2(to_child, O_CLOEXEC) != 0 || ::pipe2(from_child, O_CLOEXEC) != 0)
            throw std::runtime_error("no pipe for the Python readers");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
        posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
        const std::string script = TARVOMELIN_SOURCE_DIR "/tests/unit/readers.py";
        char* argv[] = {const_cast<char*>("/usr/bin/python3"), const_cast<char*>(script.c_str()),
                        nullptr};
        const int spawned =
            ::posix_spawn(&pid_, "/usr/bin/python3", &actions, nullptr, argv, ::environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(to_child[0]);
        ::close(from_child[1]);
        if (spawned != 0) throw std::runtime_error("the Python readers did not start");
        requests_ = ::fdopen(to_child[1], "w");
        answers_ = ::fdopen(from_child[0], "r");
    }
    ~PythonReaders() {
        std::fclose(requests_);  // end of input ends the readers
        std::fclose(answers_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }

    std::string ask(const std::vector<std::string>& request) {
        const std::string line = Json(request).dump() + "\n";
        std::string answer;
        if (std::fwrite(line.data(), 1, line.size(), requests_) == line.size() &&
            std::fflush(requests_) == 0) {
            char buffer[65536];
            while (std::fgets(buffer, sizeof buffer, answers_) != nullptr) {
                answer += buffer;
                if (answer.back() == '\n') break;
            }
        }
        if (answer.empty()) {
            ADD_FAILURE() << "the Python readers ended: " << line;
            return "";
        }
        const Json reply = Json::parse(answer);
        const std::string out = reply.at("out").get<std::string>();
        EXPECT_TRUE(reply.at("ok").get<bool>()) << line << out;
        return out;
    }

    std::mutex mutex_;
    pid_t pid_ = -1;
    FILE* requests_ = nullptr;
    FILE* answers_ = nullptr;
};

// What python-docx reads from the file (see read_docx.py for the shape).
inline Json python_docx(const std::filesystem::path& file) {
    return Json::parse(PythonReaders::read({"read_docx", file.string()}));
}

// What openpyxl reads from the workbook's sheet of 0-based index `sheet` (see read_xlsx.py).
inline Json openpyxl(const std::filesystem::path& file, int sheet = 0) {
    return Json::parse(PythonReaders::read({"read_xlsx", file.string(), std::to_string(sheet)}));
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
// already met this release: LibreOffice runs its graphics self-tests on a profile that has not,
// and a headless conversion never records it, so every conversion ran them, five of its six
// seconds and nine tenths of its page faults. Where the release cannot be told, the profile
// starts empty and the run is slower.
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
