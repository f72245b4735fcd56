// An HTTPS server on 127.0.0.1 whose certificate comes from an authority made at test time with
// the `openssl` command, for the clients that trust only the authorities of TARVOMELIN_CA_FILE.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "db_test_support.h"
#include "env_test_support.h"

namespace httpstest {

// The temporary folder of the test program as it started. A test may point TMPDIR at a folder
// of its own, which goes with it.
inline const std::filesystem::path kTempDelProgramma = std::filesystem::temp_directory_path();

// The authority and the server's key pair, made once per test program and kept for all of it:
// under the program's own temporary folder, never under the one a test set when it made the
// first server (removed with that test, it left every later server without its key, listening on
// no port, and every later download with the malformed address "https://127.0.0.1:-1/...").
struct Certificates {
    dbtest::TempDir dir{kTempDelProgramma};
    std::filesystem::path ca() const { return dir / "ca.pem"; }
    std::filesystem::path cert() const { return dir / "server.pem"; }
    std::filesystem::path key() const { return dir / "server.key"; }

    Certificates() {
        const std::string d = dir.path().string();
        std::ofstream(dir / "ext.cnf") << "subjectAltName=IP:127.0.0.1,DNS:localhost\n";
        const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
        const std::string script =
            "cd '" + d + "' && openssl req -x509" + ec +
            " -keyout ca.key -out ca.pem -days 2 -subj '/CN=Autorita di prova'"
            " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign"
            " && openssl req" +
            ec +
            " -keyout server.key -out server.csr -subj '/CN=127.0.0.1'"
            " && openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial"
            " -out server.pem -days 2 -extfile ext.cnf";
        if (std::system((script + " >/dev/null 2>&1").c_str()) != 0)
            throw std::runtime_error("openssl could not make the test certificates");
    }

    static const Certificates& get() {
        static const Certificates certificates;
        return certificates;
    }
};

// What the server answers on one path.
struct Route {
    Route(std::string b = "", int s = 200, bool c = false, std::size_t cut = 0)
        : body(std::move(b)), status(s), chunked(c), cut_after(cut) {}
    std::string body;
    int status = 200;
    bool chunked = false;       // no Content-Length
    std::size_t cut_after = 0;  // chunked only: stop after this many bytes, body unfinished
    std::string long_header;    // when not empty: the value of a header "X-Lunga"
};

class Server {
  public:
    Server() : server_(Certificates::get().cert().c_str(), Certificates::get().key().c_str()) {
        server_.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            ++requests_;
            Route route;
            {
                std::lock_guard lock(mutex_);
                last_ = Seen{req.target, req.get_header_value("Accept")};
                auto it = routes_.find(req.path);
                if (it == routes_.end()) {
                    res.status = 404;
                    return;
                }
                route = it->second;
            }
            res.status = route.status;
            if (!route.long_header.empty()) res.set_header("X-Lunga", route.long_header);
            if (!route.chunked) {
                res.set_content(route.body, "application/octet-stream");
                return;
            }
            auto body = std::make_shared<std::string>(route.body);
            std::size_t end = route.cut_after ? route.cut_after : body->size();
            res.set_chunked_content_provider(
                "application/octet-stream",
                [body, end](std::size_t offset, httplib::DataSink& sink) {
                    if (offset >= end) return false;  // drops the connection mid-body
                    std::size_t n = std::min<std::size_t>(64 * 1024, end - offset);
                    sink.write(body->data() + offset, n);
                    if (offset + n == body->size()) sink.done();
                    return true;
                });
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~Server() {
        server_.stop();
        thread_.join();
    }
    void set(const std::string& path, Route route) {
        std::lock_guard lock(mutex_);
        routes_[path] = std::move(route);
    }
    std::string url(const std::string& path) const {
        return "https://127.0.0.1:" + std::to_string(port_) + path;
    }
    int requests() const { return requests_; }

    // The last request as received: its target (path and query, as sent) and Accept header.
    struct Seen {
        std::string target;
        std::string accept;
    };
    Seen last() {
        std::lock_guard lock(mutex_);
        return last_;
    }

  private:
    httplib::SSLServer server_;
    std::mutex mutex_;
    std::map<std::string, Route> routes_;
    Seen last_;
    int port_ = 0;
    std::atomic<int> requests_{0};
    std::thread thread_;
};

using envtest::ScopedEnv;

}  // namespace httpstest
