#pragma once

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

// A contact folder whose one list is the fuzz input, for the whole whitelist run. The run
// enumerates a folder, so unlike InputFile this is a real scratch folder; it goes with the
// process.
class ContactFolder {
public:
    ContactFolder() {
        char pattern[] = "/tmp/fuzz-kontakte-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) {
            std::abort();
        }
        path_ = pattern;
        list_ = path_ + "/liste.kontakt";
    }
    ~ContactFolder() {
        ::unlink(list_.c_str());
        ::rmdir(path_.c_str());
    }

    // Makes bytes the whole content of the folder's list.
    void Holding(std::string_view bytes) const {
        std::ofstream out(list_, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) {
            std::abort();
        }
    }

    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::string list_;
};
