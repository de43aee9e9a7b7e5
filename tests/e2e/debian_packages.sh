# Sourced by the end-to-end tests. Servers that must never be installed on the machine (a mail
# transport replaces the host's own) run from Debian's packages unpacked into a scratch folder.
# The .deb files are kept in a cache of our own, so only the first run downloads them.

# The cache folder: GREYLIST_E2E_CACHE, else greylist-e2e under XDG_CACHE_HOME or /tmp.
e2e_cache=${GREYLIST_E2E_CACHE:-${XDG_CACHE_HOME:-/tmp}/greylist-e2e}

# Makes the cache folder. It must be ours and writable by nobody else: its packages are
# unpacked and run as root.
make_private_cache() {
    mkdir -p -m 700 "$e2e_cache" 2> /dev/null || return 1
    [ ! -L "$e2e_cache" ] && [ -O "$e2e_cache" ] || return 1
    [ -z "$(find "$e2e_cache" -maxdepth 0 -perm /022)" ]
}

# unpack_debian_packages ROOT PACKAGE...: each package's newest cached .deb, downloaded with
# apt-get when none is cached, unpacked into ROOT, together with the libraries it depends on
# that the machine lacks (their folder: unpacked_library_path ROOT). On failure prints the
# reason and returns 1.
unpack_debian_packages() {
    local root=$1 cache=$e2e_cache package deb dependency folder
    shift
    local queue=("$@") seen=" $* "
    make_private_cache || { echo "the package cache $cache is not a folder of this user alone"; return 1; }
    mkdir -p "$cache/debs" "$root"
    while [ "${#queue[@]}" -gt 0 ]; do
        package=${queue[0]}
        queue=("${queue[@]:1}")
        deb=$(cached_deb "$cache/debs" "$package")
        if [ -z "$deb" ]; then
            # One download at a time: tests running side by side share the cache.
            (
                flock 8
                [ -n "$(cached_deb "$cache/debs" "$package")" ] && exit 0
                cd "$cache/debs" && apt-get download -q "$package" > /dev/null 2>&1
            ) 8> "$cache/debs/.lock"
            deb=$(cached_deb "$cache/debs" "$package")
            [ -n "$deb" ] || { echo "cannot download the Debian package $package"; return 1; }
        fi
        # A broken download is dropped, so the next run fetches it again.
        dpkg-deb -x "$deb" "$root" || { rm -f "$deb"; echo "cannot unpack $deb"; return 1; }
        for dependency in $(missing_library_packages "$deb"); do
            [[ $seen == *" $dependency "* ]] && continue
            seen+="$dependency "
            queue+=("$dependency")
        done
    done
    # The links by soname that ldconfig makes on installation, in the unpacked folders alone.
    local IFS=:
    for folder in $(unpacked_library_path "$root"); do
        ldconfig -n "$folder"
    done
}

# The library packages a .deb depends on (first alternatives) that are not installed.
missing_library_packages() {
    local dependency
    dpkg-deb -f "$1" Depends | tr ',' '\n' | sed -E 's/\|.*//; s/\(.*\)//; s/:any//; s/ //g' |
        grep '^lib' | while read -r dependency; do
            dpkg-query -W -f '${Status}\n' "$dependency" 2> /dev/null | grep -q ' installed$' ||
                echo "$dependency"
        done
}

# The folders of ROOT that hold unpacked libraries. Some packages (libspf2-2) put theirs in
# /usr/lib itself.
unpacked_library_path() {
    local path="" folder
    for folder in "$1"/usr/lib/*-linux-gnu "$1"/lib/*-linux-gnu "$1"/usr/lib; do
        [ -d "$folder" ] && [ -n "$(find "$folder" -maxdepth 1 -name 'lib*.so*' -print -quit)" ] &&
            path+=${path:+:}$folder
    done
    echo "$path"
}

cached_deb() {
    local folder=$1 package=$2
    find "$folder" -maxdepth 1 -name "${package}_*.deb" | sort -V | tail -1
}

# missing_libraries LIBRARY_PATH BINARY...: the shared libraries the binaries need that neither
# the machine nor the unpacked folders provide, one per line.
missing_libraries() {
    local library_path=$1
    shift
    LD_LIBRARY_PATH=$library_path ldd "$@" 2> /dev/null | awk '/not found/ { print $1 }' | sort -u
}
