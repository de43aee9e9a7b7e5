/*
 * Carries out one HTTP request through libcurl and turns its outcome into an HttpAnswer or a
 * thrown UserError. Send sets up a fresh handle; during curl_easy_perform libcurl calls TakeBody
 * and TakeHeader, which both fill the same Received on Send's stack. Afterwards the size flag is
 * looked at before curl's own code, and ThrowFailure sorts what remains into timeout, trust,
 * reachability and other failures. The handle and the header list belong to unique_ptrs, so a
 * throw frees them too.
 */
#include "carddav/http_client.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <string>

#include "carddav/book_address.h"
#include "carddav/curl_failure.h"
#include "carddav/messages.h"
#include "core/user_error.h"

namespace carddav {
namespace {

// 256 * 1048576 = 268435456 bytes; kAnswerTooLarge names the same limit in its text, so change
// both together.
constexpr std::size_t kMostAnswerBytes = std::size_t{256} << 20;

struct EasyDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Requests may come from several threads, and call_once lets a single one run the global set-up
// while the others wait for it.
void InitialiseOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What the two callbacks gather during a transfer; Send moves it into the answer once the transfer
// has succeeded.
struct Received {
    std::string body;
    std::string etag;
    bool tooLarge = false;
};

// curl hands the body over unpacked from gzip or deflate, so the limit counts the bytes kept,
// not those that came over the wire.
std::size_t TakeBody(char* data, std::size_t size, std::size_t count, void* target) {
    auto& received = *static_cast<Received*>(target);
    const std::size_t bytes = size * count;
    if (received.body.size() + bytes > kMostAnswerBytes) {
        // Returning fewer bytes than were handed over makes curl abort with a general write error,
        // so the flag records the real reason for Send.
        received.tooLarge = true;
        return 0;
    }
    received.body.append(data, bytes);
    return bytes;
}

// The ETag header of the answer, which curl gives only as a header line.
std::size_t TakeHeader(char* data, std::size_t size, std::size_t count, void* target) {
    auto& received = *static_cast<Received*>(target);
    const std::string_view line(data, size * count);
    constexpr std::string_view kName = "etag:";
    // Header names are compared without regard to case: the line's letters are lowered, kName is
    // lower case already. ETag: "abc" followed by a line break yields "abc" with its quotes, which
    // belong to the value.
    if (line.size() > kName.size() &&
        std::equal(kName.begin(), kName.end(), line.begin(), [](char a, char b) {
            return a == (b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b);
        })) {
        std::string_view value = line.substr(kName.size());
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) {
            value.remove_prefix(1);
        }
        while (!value.empty() &&
               (value.back() == '\r' || value.back() == '\n' || value.back() == ' ')) {
            value.remove_suffix(1);
        }
        received.etag = value;
    }
    // The full size is returned for lines of no interest too, since anything else would abort the
    // transfer.
    return size * count;
}

// Expects the address already without its user part, as it goes into the message unchanged.
[[noreturn]] void ThrowFailure(CURLcode code, const std::string& url, const Deadline& deadline) {
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            throw core::UserError(core::FormatMessage(messages::kTimedOutFetching,
                                                      {url, std::to_string(deadline.seconds())}));
        // Failures of trust get their own message, so that a certificate problem is not mistaken
        // for a server that is down.
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_CRL_BADFILE:
            throw core::UserError(
                core::FormatMessage(messages::kUntrusted, {url, CurlFailureCause(code)}));
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        case CURLE_COULDNT_RESOLVE_PROXY:
            throw core::UserError(
                core::FormatMessage(messages::kUnreachable, {url, CurlFailureCause(code)}));
        default:
            throw core::UserError(
                core::FormatMessage(messages::kTransferFailed, {url, CurlFailureCause(code)}));
    }
}

// The text curl returns belongs to the handle, so it is copied into a string here; a value curl
// does not have, such as a missing content type, becomes an empty string.
std::string InfoText(CURL* curl, CURLINFO info) {
    char* text = nullptr;
    return curl_easy_getinfo(curl, info, &text) == CURLE_OK && text != nullptr ? text : "";
}

}  // namespace

HttpAnswer Send(const HttpRequest& request) {
    const std::string shown = WithoutUserInfo(request.url);
    // Fails before any connection is made when earlier requests have used up the time.
    request.deadline.CheckFetching(shown);
    InitialiseOnce();
    const std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
    if (!curl) {
        throw std::bad_alloc();
    }
    CURL* handle = curl.get();
    curl_slist* headers = nullptr;
    for (const std::string& header : request.headers) {
        headers = curl_slist_append(headers, header.c_str());
    }
    // curl keeps just a pointer to the list, so it has to live until the transfer is over.
    const std::unique_ptr<curl_slist, ListDeleter> headerList(headers);
    Received received;
    curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect comes back to the caller as an answer, so credentials are not carried on to
    // another address by curl itself.
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps curl from using signals for its timeouts, which a program with several threads cannot
    // bear.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, request.deadline.ConnectMilliseconds());
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, request.deadline.LeftMilliseconds());
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 demands that the certificate was issued for the host name in the address.
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.caFile.empty()) {
        curl_easy_setopt(handle, CURLOPT_CAINFO, request.caFile.c_str());
    }
    // Replaces just the method's name; the body set below would otherwise make the request a POST.
    curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    if (!request.body.empty()) {
        // curl does not copy the body, which stays alive in request; the explicit size spares it
        // from looking for a terminating zero.
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.body.size()));
    }
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headerList.get());
    if (request.credentials != nullptr) {
        // With both allowed, curl chooses from what the server offers and prefers Digest, which
        // does not send the password itself.
        curl_easy_setopt(handle, CURLOPT_HTTPAUTH, CURLAUTH_BASIC | CURLAUTH_DIGEST);
        curl_easy_setopt(handle, CURLOPT_USERNAME, request.credentials->user.c_str());
        curl_easy_setopt(handle, CURLOPT_PASSWORD, request.credentials->password.c_str());
    }
    curl_easy_setopt(handle, CURLOPT_USERAGENT, "greylist-cli");
    curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &TakeBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &received);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &TakeHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &received);
    const CURLcode code = curl_easy_perform(handle);
    // Must come before the check of code: an oversized answer also ends with a curl error and
    // would be reported as a general failed transfer.
    if (received.tooLarge) {
        throw core::UserError(core::FormatMessage(messages::kAnswerTooLarge, shown));
    }
    if (code != CURLE_OK) {
        ThrowFailure(code, shown, request.deadline);
    }
    HttpAnswer answer;
    // An HTTP status such as 401 or 404 arrives here as a normal answer, for the caller to judge.
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &answer.status);
    answer.contentType = InfoText(handle, CURLINFO_CONTENT_TYPE);
    // curl writes the login it was given into the target it reports.
    answer.redirect = WithoutUserInfo(InfoText(handle, CURLINFO_REDIRECT_URL));
    answer.etag = std::move(received.etag);
    answer.body = std::move(received.body);
    return answer;
}

}  // namespace carddav
