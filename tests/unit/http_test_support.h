// The browser front started on a test back end, and the page's POST /ipc/<command> through it.
#pragma once

#include <httplib.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "app/front/http_front.h"
#include "command_test_support.h"

namespace httptest {

class Front {
  public:
    explicit Front(App& app) : front_(start(app)), client_("127.0.0.1", http_front_port(*front_)) {}

    // The body the front answers ({"ok": ...} or {"err": "..."}), or "no answer".
    std::string post(const std::string& command, const std::string& body) {
        auto res = client_.Post("/ipc/" + command, {{"X-Tarvomelin-Token", kToken}}, body,
                                "application/json");
        return res ? res->body : "no answer";
    }

  private:
    static constexpr const char* kToken = "0123456789abcdef0123456789abcdef";
    using Handle = std::unique_ptr<HttpFront, void (*)(HttpFront*)>;

    static Handle start(App& app) {
        HttpFrontOptions options;
        options.token = kToken;
        auto started = start_http_front(app, options);
        if (!started) throw std::runtime_error(format_app_error(started.error()));
        return std::move(*started);
    }

    Handle front_;
    httplib::Client client_;
};

}  // namespace httptest
