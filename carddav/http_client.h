#pragma once

#include <string>
#include <vector>

#include "carddav/credentials.h"

namespace carddav {

/// How long a request may take, in seconds: the defaults suit a nightly cron job.
struct Timeouts {
    long connect = 15;
    long total = 120;
};

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    std::vector<std::string> headers;
    std::string body;
    const Credentials* credentials = nullptr;
    /// A file of CA certificates to verify the server with instead of the system's.
    std::string caFile;
    Timeouts timeouts;
};

struct HttpAnswer {
    long status = 0;
    std::string contentType;
    std::string etag;
    /// A redirect's target, made absolute; it is never followed here.
    std::string redirect;
    std::string body;
};

/// Sends one request over http or https, certificates verified, without following a
/// redirect. A failure to get an answer at all (no connection, a timeout, an untrusted
/// certificate, an answer over 256 MB) throws a German message that names the address;
/// an HTTP error status is an answer.
HttpAnswer Send(const HttpRequest& request);

}  // namespace carddav
