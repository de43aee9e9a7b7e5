/*
 * Takes addresses apart with curl's URL parser and rebuilds them in the forms the fetch and the
 * import need. Parsing yields a normalised address, an origin for judging redirects and a name for
 * the contact list. The hrefs of a server's answer are resolved by the same parser, so their
 * results can be compared with a parsed address. The remaining helpers work on plain text and need
 * no valid address.
 */
#include "carddav/book_address.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>

#include "carddav/messages.h"
#include "core/user_error.h"

namespace carddav {
namespace {

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
// Text that curl allocates has to go back through curl_free, not delete.
struct TextDeleter {
    void operator()(char* text) const { curl_free(text); }
};

// A part of a parsed address, empty where it has none.
std::string Part(CURLU* url, CURLUPart part, unsigned flags = 0) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK || text == nullptr) {
        return {};
    }
    // Ownership is taken before the copy, so the text is freed even if building the string throws.
    const std::unique_ptr<char, TextDeleter> owned(text);
    return text;
}

// Trailing slashes are dropped first: "/dav/anna//" gives "anna", while "/" gives an empty name.
std::string LastPathPart(const std::string& path) {
    std::string trimmed = path;
    while (!trimmed.empty() && trimmed.back() == '/') {
        trimmed.pop_back();
    }
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, which takes the whole text.
    const std::string last = trimmed.substr(trimmed.rfind('/') + 1);
    char* decoded =
        curl_easy_unescape(nullptr, last.c_str(), static_cast<int>(last.size()), nullptr);
    if (decoded == nullptr) {
        return last;
    }
    const std::unique_ptr<char, TextDeleter> owned(decoded);
    std::string name = decoded;
    // A name becomes a file name in the contact folder: no folder parts, no hidden file.
    for (char& c : name) {
        // Decoding comes after the split, so an escaped slash can appear only now: "a%2Fb" becomes
        // "a_b".
        if (c == '/' || c == '\0') {
            c = '_';
        }
    }
    while (!name.empty() && name.front() == '.') {
        name.erase(0, 1);
    }
    // A vCard file served as it is names its list without the extension, as a file import does.
    if (name.size() > 4 && (name.ends_with(".vcf") || name.ends_with(".VCF"))) {
        name.erase(name.size() - 4);
    }
    return name;
}

}  // namespace

bool IsBookAddress(const std::string& text) {
    return text.starts_with("https://") || text.starts_with("http://");
}

BookAddress ParseBookAddress(const std::string& url) {
    const std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    if (!parsed || !IsBookAddress(url) ||
        curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        throw core::UserError(core::FormatMessage(messages::kNotAnAddress, url));
    }
    if (!Part(parsed.get(), CURLUPART_USER).empty() ||
        !Part(parsed.get(), CURLUPART_PASSWORD).empty()) {
        // The address is named without its user part, so the message cannot show a password.
        curl_url_set(parsed.get(), CURLUPART_USER, nullptr, 0);
        curl_url_set(parsed.get(), CURLUPART_PASSWORD, nullptr, 0);
        throw core::UserError(core::FormatMessage(messages::kCredentialsInAddress,
                                                  Part(parsed.get(), CURLUPART_URL)));
    }
    BookAddress address;
    address.url = Part(parsed.get(), CURLUPART_URL);
    address.host = Part(parsed.get(), CURLUPART_HOST);
    if (address.host.empty()) {
        throw core::UserError(core::FormatMessage(messages::kNotAnAddress, url));
    }
    address.origin = Part(parsed.get(), CURLUPART_SCHEME) + "://" + address.host + ":" +
                     Part(parsed.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    address.name = LastPathPart(Part(parsed.get(), CURLUPART_PATH));
    return address;
}

std::optional<std::string> AddressTypedAsFileName(const std::string& path) {
    for (const char* scheme : {"https://", "http://"}) {
        const std::size_t at = path.find(scheme);
        // Testing at == 0 first keeps path[at - 1] from reading before the start.
        if (at != std::string::npos && (at == 0 || path[at - 1] == '/')) {
            return path.substr(at);
        }
    }
    return std::nullopt;
}

std::string AddressOfHref(const std::string& base, const std::string& href) {
    const std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK ||
        curl_url_set(parsed.get(), CURLUPART_URL, href.c_str(), 0) != CURLUE_OK) {
        return {};
    }
    return WithoutUserInfo(Part(parsed.get(), CURLUPART_URL));
}

std::string WithoutUserInfo(const std::string& url) {
    const std::size_t scheme = url.find("://");
    if (scheme == std::string::npos) {
        return url;
    }
    const std::size_t authority = scheme + 3;
    const std::size_t end = std::min(url.find_first_of("/?#", authority), url.size());
    const std::size_t at = url.rfind('@', end - 1);
    if (at == std::string::npos || at < authority || end == authority) {
        return url;
    }
    return url.substr(0, authority) + url.substr(at + 1);
}

std::string WithoutAt(const std::string& url) {
    std::string text;
    for (const char c : url) {
        text += c == '@' ? std::string("%40") : std::string(1, c);
    }
    return text;
}

}  // namespace carddav
