/*
 * Serves scripted HTTP answers over a loopback socket from a background thread. The constructor
 * binds and listens before starting that thread, so a client can connect as soon as the object
 * exists. For each connection the thread reads and parses the request, records it under the mutex,
 * then sends what the handler returns. The handler therefore runs on the server thread, not the
 * test's.
 */
#include "support/fake_dav_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace testing_support {
namespace {

// Reads a request: its head, then as many body bytes as Content-Length says.
std::string ReadRequest(int connection) {
    std::string bytes;
    char buffer[4096];
    // npos means the head is still incomplete, so the loop goes on reading whatever the size.
    std::size_t wanted = std::string::npos;
    while (bytes.size() < wanted) {
        const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0) {
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
        const std::size_t headEnd = bytes.find("\r\n\r\n");
        if (wanted == std::string::npos && headEnd != std::string::npos) {
            std::size_t length = 0;
            const std::size_t field = bytes.find("Content-Length: ");
            if (field != std::string::npos && field < headEnd) {
                // 16 is the length of "Content-Length: "; the match is case-sensitive, and without
                // the field the body counts as empty.
                length = std::strtoul(bytes.c_str() + field + 16, nullptr, 10);
            }
            // With the blank line at offset 100 and a length of 20, reading stops once 100 + 4 +
            // 20 = 124 bytes are in.
            wanted = headEnd + 4 + length;
        }
    }
    return bytes;
}

SeenRequest Parse(const std::string& bytes) {
    SeenRequest request;
    request.head = bytes.substr(0, bytes.find("\r\n\r\n"));
    const std::size_t space = request.head.find(' ');
    request.method = request.head.substr(0, space);
    // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the path is the 2 characters from 4.
    const std::size_t pathEnd = request.head.find(' ', space + 1);
    request.path = request.head.substr(space + 1, pathEnd - space - 1);
    return request;
}

}  // namespace

FakeDavServer::FakeDavServer(Handler handler) : handler_(std::move(handler)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The port is still zero at bind, so the kernel picks a free one and getsockname writes it
    // back into address.
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        throw std::runtime_error("no socket for the test server");
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
}

FakeDavServer::~FakeDavServer() {
    // Must precede join, or Serve never ends; the socket closes only after the thread has stopped
    // polling it.
    stopping_ = true;
    thread_.join();
    ::close(listener_);
}

std::string FakeDavServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<SeenRequest> FakeDavServer::seen() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
}

std::string FakeDavServer::Answer(const std::string& status, const std::string& headers,
                                  const std::string& body) {
    return "HTTP/1.1 " + status + "\r\n" + headers +
           "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
           body;
}

void FakeDavServer::Serve() {
    while (!stopping_) {
        pollfd waiting{listener_, POLLIN, 0};
        // The 50 ms timeout lets an idle loop notice stopping_.
        if (::poll(&waiting, 1, 50) <= 0) {
            continue;
        }
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            continue;
        }
        const SeenRequest request = Parse(ReadRequest(connection));
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            // Recorded before answering, so a client holding its answer finds its request in
            // seen(). The lock is released before the handler runs, so the handler may call seen()
            // itself.
            seen_.push_back(request);
        }
        const std::string answer = handler_(request);
        for (std::size_t sent = 0; sent < answer.size();) {
            const ssize_t put =
                ::send(connection, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
            // MSG_NOSIGNAL turns a client that hung up into an error here instead of a SIGPIPE
            // that would end the test process.
            if (put <= 0) {
                break;
            }
            sent += static_cast<std::size_t>(put);
        }
        ::shutdown(connection, SHUT_WR);
        ::close(connection);
    }
}

}  // namespace testing_support
