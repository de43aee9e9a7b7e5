/*
 * Reads a WebDAV multistatus answer into one ResourceInAnswer per response element, using expat's
 * callbacks. ReadMultistatus feeds the whole text in a single call; OnStart, OnText and OnEnd
 * share a Reading that remembers which element is open and which field its text goes to. Elements
 * with no matching name are passed over. Malformed XML, or a document with a DTD, ends in a
 * UserError that names the source.
 */
#include "carddav/multistatus.h"

#include <expat.h>

#include <climits>
#include <memory>

#include "carddav/messages.h"
#include "core/user_error.h"

namespace carddav {
namespace {

// Element names as expat gives them with namespaces: the namespace, a space, the local name.
constexpr std::string_view kResponse = "DAV: response";
// The prefix a server chooses does not matter: D:href and d:href both arrive as "DAV: href" when
// their prefix is bound to DAV:.
constexpr std::string_view kHref = "DAV: href";
constexpr std::string_view kEtag = "DAV: getetag";
constexpr std::string_view kAddressData = "urn:ietf:params:xml:ns:carddav address-data";
constexpr std::string_view kResourceType = "DAV: resourcetype";
constexpr std::string_view kAddressBook = "urn:ietf:params:xml:ns:carddav addressbook";

struct ParserDeleter {
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

// State shared by the callbacks. The parser is kept here so that OnDoctype, which receives only
// this pointer, can stop it.
struct Reading {
    XML_Parser parser = nullptr;
    std::vector<ResourceInAnswer> resources;
    bool inResponse = false;
    bool inResourceType = false;
    // Points into the last entry of resources. It stays valid because OnStart adds no entry while
    // it is set.
    std::string* collecting = nullptr;  // the field whose element is open
    int depth = 0;                      // of elements within the collected one
};

void OnStart(void* data, const XML_Char* name, const XML_Char**) {
    auto& reading = *static_cast<Reading*>(data);
    // Inside a collected field, elements are merely counted, so that OnEnd can tell their end from
    // that of the field.
    if (reading.collecting != nullptr) {
        ++reading.depth;
        return;
    }
    const std::string_view element(name);
    if (element == kResponse) {
        reading.resources.emplace_back();
        reading.inResponse = true;
    } else if (reading.inResponse && element == kHref) {
        reading.collecting = &reading.resources.back().href;
    } else if (reading.inResponse && element == kEtag) {
        reading.collecting = &reading.resources.back().etag;
    } else if (reading.inResponse && element == kAddressData) {
        reading.collecting = &reading.resources.back().vcard;
    } else if (reading.inResponse && element == kResourceType) {
        reading.inResourceType = true;
    } else if (reading.inResourceType && element == kAddressBook) {
        // Set by the addressbook element within resourcetype; a plain collection leaves it
        // untouched.
        reading.resources.back().addressBook = true;
    }
}

void OnEnd(void* data, const XML_Char* name) {
    auto& reading = *static_cast<Reading*>(data);
    if (reading.collecting != nullptr) {
        // For <href>a<b>x</b>c</href>, the end of b takes depth from 1 back to 0, and the end of
        // href then stops the collecting.
        if (reading.depth > 0) {
            --reading.depth;
        } else {
            reading.collecting = nullptr;
        }
        return;
    }
    const std::string_view element(name);
    if (element == kResponse) {
        reading.inResponse = false;
    } else if (element == kResourceType) {
        reading.inResourceType = false;
    }
}

void OnText(void* data, const XML_Char* text, int length) {
    auto& reading = *static_cast<Reading*>(data);
    // Appends, because expat may deliver one text in several pieces, for example around line
    // breaks and character references. Text of nested elements is left out: the example in OnEnd
    // gives "ac".
    if (reading.collecting != nullptr && reading.depth == 0) {
        reading.collecting->append(text, static_cast<std::size_t>(length));
    }
}

// A DTD could declare entities that multiply (or name files); an answer needs none.
void OnDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    // Makes XML_Parse fail with XML_ERROR_ABORTED, by which ReadMultistatus recognises this case.
    XML_StopParser(static_cast<Reading*>(data)->parser, XML_FALSE);
}

}  // namespace

std::vector<ResourceInAnswer> ReadMultistatus(std::string_view xml, const std::string& source) {
    // The encoding given here overrides the one the document declares; the space is the separator
    // that the element names above rely on.
    const std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(XML_ParserCreateNS("UTF-8", ' '));
    if (!parser) {
        throw std::bad_alloc();
    }
    Reading reading;
    reading.parser = parser.get();
    // The callbacks get the address of reading, so it has to stay in place until parsing is done.
    XML_SetUserData(parser.get(), &reading);
    XML_SetElementHandler(parser.get(), &OnStart, &OnEnd);
    XML_SetCharacterDataHandler(parser.get(), &OnText);
    XML_SetStartDoctypeDeclHandler(parser.get(), &OnDoctype);
    XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
    // Answers are at most 256 MB, so one piece fits expat's int length.
    const bool parsed =
        xml.size() <= INT_MAX && XML_Parse(parser.get(), xml.data(), static_cast<int>(xml.size()),
                                           XML_TRUE) == XML_STATUS_OK;
    // XML_TRUE marked the text as complete, so an answer cut off in the middle is an error too and
    // yields no partial list.
    if (!parsed) {
        const XML_Error error = XML_GetErrorCode(parser.get());
        const std::string cause =
            error == XML_ERROR_ABORTED
                ? std::string("eine DTD ist nicht erlaubt")
                : "Zeile " + std::to_string(XML_GetCurrentLineNumber(parser.get()));
        throw core::UserError(core::FormatMessage(messages::kBadXml, {source, cause}));
    }
    return reading.resources;
}

}  // namespace carddav
