#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

/// One request as the server read it.
struct SeenRequest {
    std::string method;
    std::string path;
    std::string head;  // the request line and headers
};

/// An HTTP server on 127.0.0.1 (a port of its own) that answers each request, one connection
/// at a time, with the raw bytes its handler gives, then closes the connection.
class FakeDavServer {
public:
    using Handler = std::function<std::string(const SeenRequest&)>;

    explicit FakeDavServer(Handler handler);
    ~FakeDavServer();
    FakeDavServer(const FakeDavServer&) = delete;
    FakeDavServer& operator=(const FakeDavServer&) = delete;

    /// "http://127.0.0.1:PORT" + path.
    std::string url(const std::string& path) const;
    std::vector<SeenRequest> seen() const;

    /// A whole answer: status line, the headers given (each ending in CR LF), a length, body.
    static std::string Answer(const std::string& status, const std::string& headers,
                              const std::string& body);

private:
    void Serve();

    Handler handler_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<SeenRequest> seen_;
    std::thread thread_;
};

}  // namespace testing_support
