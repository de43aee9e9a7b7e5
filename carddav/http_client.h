#pragma once

#include <string>
#include <vector>

#include "carddav/credentials.h"
#include "carddav/deadline.h"

namespace carddav {

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    std::vector<std::string> headers;
    std::string body;
    const Credentials* credentials = nullptr;
    /// A file of CA certificates to verify the server with instead of the system's.
    std::string caFile;
    /// Of the whole import this request is part of.
    Deadline deadline;
};

struct HttpAnswer {
    long status = 0;
    std::string contentType;
    std::string etag;
    /// A redirect's target, made absolute and without its user part; it is never followed here.
    std::string redirect;
    std::string body;
};

/// Sends one request over http or https, certificates verified, without following a
/// redirect, within what is left of request.deadline. A failure to get an answer at all (no
/// connection, the deadline passed, an untrusted certificate, an answer over 256 MB once
/// unpacked) throws a German message that names the address without its user part; an HTTP
/// error status is an answer.
HttpAnswer Send(const HttpRequest& request);

}  // namespace carddav
