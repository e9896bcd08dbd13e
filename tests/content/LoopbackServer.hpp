// A real HTTP server on 127.0.0.1 for the bundle tests and benchmarks, on a port of its
// own. Each path answers as its route says (a body, a cut body, a slow trickle, a
// redirect, ...), and the requests per path are counted.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace fusetag_test {

enum class Answer {
    Body,     // the body, with its length
    Chunked,  // the body in chunks, no length given
    Cut,      // announces the body's length, sends half, hangs up
    Slow,     // sends nothing for a long time
    Redirect, // 302 to `body` (an address)
    Refuse,   // `status` (an error) with `body` as its page
};

struct Route {
    Answer answer = Answer::Body;
    std::string body;
    int status = 0; // for Refuse
};

class LoopbackServer {
public:
    LoopbackServer() {
        server_.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            Route route;
            {
                std::lock_guard lock(mutex_);
                ++requests_[req.path];
                auto it = routes_.find(req.path);
                if (it == routes_.end()) {
                    res.status = 404;
                    res.set_content("no such bundle", "text/plain");
                    return;
                }
                route = it->second;
            }
            answer(route, res);
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackServer() {
        stopping_ = true;
        server_.stop();
        thread_.join();
    }

    [[nodiscard]] std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    void route(const std::string& path, Route r) {
        std::lock_guard lock(mutex_);
        routes_[path] = std::move(r);
    }
    [[nodiscard]] int requests(const std::string& path) {
        std::lock_guard lock(mutex_);
        return requests_[path];
    }

private:
    void answer(const Route& route, httplib::Response& res) {
        auto body = std::make_shared<std::string>(route.body);
        switch (route.answer) {
        case Answer::Body:
            res.set_content(*body, "application/json");
            break;
        case Answer::Chunked:
            res.set_chunked_content_provider(
                "application/json", [body](std::size_t offset, httplib::DataSink& sink) {
                    if (offset >= body->size()) {
                        sink.done();
                        return true;
                    }
                    const std::size_t n = std::min<std::size_t>(64 * 1024, body->size() - offset);
                    return sink.write(body->data() + offset, n);
                });
            break;
        case Answer::Cut:
            res.set_content_provider(
                body->size(), "application/json",
                [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    if (offset > 0)
                        return false; // hangs up
                    return sink.write(body->data(), body->size() / 2);
                });
            break;
        case Answer::Slow:
            res.set_content_provider(body->size(), "application/json",
                                     [this](std::size_t, std::size_t, httplib::DataSink&) {
                                         for (int i = 0; i < 300 && !stopping_; ++i)
                                             std::this_thread::sleep_for(
                                                 std::chrono::milliseconds(10));
                                         return false;
                                     });
            break;
        case Answer::Redirect:
            res.set_redirect(route.body);
            break;
        case Answer::Refuse:
            res.status = route.status;
            res.set_content(*body, "text/html");
            break;
        }
    }

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::map<std::string, Route> routes_;
    std::map<std::string, int> requests_;
};

} // namespace fusetag_test
