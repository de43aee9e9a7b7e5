# What every end-to-end test starts with: the documents its set-up blocks come from
# (docs/mail-filters.md; the address-book refresh's docs/import.md), the check and server
# helpers, and the guards that skip a test whose servers cannot be had here.
# Sourced as: source "$(dirname "$0")/e2e_common.sh"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
mail_filters=$here/../../docs/mail-filters.md
import_doc=$here/../../docs/import.md
source "$here/../support/check.sh"
source "$here/servers.sh"
source "$here/debian_packages.sh"
source "$here/smtp_client.sh"

require_root() {
    [ "$(id -u)" -eq 0 ] || skip "needs root: $1"
}

require_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" > /dev/null || skip "$tool is not installed"
    done
}

# The scratch folder of the test, readable by the servers' own users.
make_work_folder() {
    work=$(mktemp -d /tmp/greylist-e2e-XXXXXX)
    chmod 755 "$work"
}
