// A netrc file: any bytes give a login or none; a login found holds only bytes of the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "carddav/credentials.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto login = carddav::NetrcLogin(input, "dav.example.net");
    if (login && (login->login.user.size() + login->login.password.size() > size ||
                  login->line > size + 1)) {
        std::abort();
    }
    return 0;
}
