/*
 * Translates libcurl's result codes into short German phrases that callers put into a longer
 * message. Codes that mean the same to a user share one phrase, and a code without a phrase is
 * reported by its number. It keeps no state and throws nothing of its own for a code it does not
 * know.
 */
#include "carddav/curl_failure.h"

#include "carddav/messages.h"
#include "core/user_error.h"

namespace carddav {

// Returns a fragment without the address, because the caller's message already names it. A timeout
// has no case here: ThrowFailure in http_client.cpp handles that code before it asks for a cause.
std::string CurlFailureCause(CURLcode code) {
    namespace cause = messages::cause;
    switch (code) {
        case CURLE_UNSUPPORTED_PROTOCOL:
            return cause::kUnsupportedScheme;
        case CURLE_URL_MALFORMAT:
            return cause::kBadAddress;
        case CURLE_COULDNT_RESOLVE_HOST:
            return cause::kUnknownHost;
        case CURLE_COULDNT_RESOLVE_PROXY:
            return cause::kUnknownProxy;
        case CURLE_COULDNT_CONNECT:
            return cause::kRefused;
        case CURLE_PROXY:
            return cause::kProxyFailed;
        case CURLE_WEIRD_SERVER_REPLY:
            return cause::kGarbled;
        case CURLE_PARTIAL_FILE:
            return cause::kIncomplete;
        case CURLE_GOT_NOTHING:
            return cause::kEmpty;
        // Whether sending, receiving or a single HTTP/2 stream failed, the user sees a connection
        // that broke off.
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_HTTP2_STREAM:
            return cause::kBroken;
        case CURLE_BAD_CONTENT_ENCODING:
            return cause::kBadEncoding;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_SHUTDOWN_FAILED:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_ENGINE_INITFAILED:
            return cause::kTls;
        // These concern the server's certificate; trouble with the client's own has a separate
        // phrase below.
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
            return cause::kCertificate;
        case CURLE_SSL_CACERT_BADFILE:
            return cause::kCaFile;
        case CURLE_SSL_CRL_BADFILE:
            return cause::kRevocationFile;
        case CURLE_SSL_ISSUER_ERROR:
            return cause::kIssuer;
        case CURLE_SSL_CIPHER:
            return cause::kCipher;
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CLIENTCERT:
            return cause::kClientCertificate;
        case CURLE_HTTP2:
        case CURLE_HTTP3:
            return cause::kHttp2;
        case CURLE_AUTH_ERROR:
        case CURLE_LOGIN_DENIED:
            return cause::kAuthentication;
        case CURLE_OUT_OF_MEMORY:
            return cause::kMemory;
        // Keeps an unlisted code traceable: CURLE_WRITE_ERROR, for one, appears as number 23.
        default:
            return core::FormatMessage(cause::kOther, std::to_string(static_cast<int>(code)));
    }
}

}  // namespace carddav
