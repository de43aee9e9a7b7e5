#!/usr/bin/env bash
# man_main_cf_test.sh MAIL_FILTERS_DOC MANPAGE: the man page's main.cf example is the SPF-gated
# one of docs/mail-filters.md, which the Postfix SPF end-to-end test runs, line for line but for
# its comments, which the German page writes in German;
# parent_domain_matches_subdomains above all, without which "*@example.com" would exempt every
# subdomain as well.
set -u
document=$1 manpage=$2
source "$(dirname "$0")/../support/check.sh"

expected=$(bash "$(dirname "$0")/../e2e/doc_block.sh" "$document" postfix-spf-main-cf)
check "the mail-filter document has its main.cf block" "$?" 0
# The example block after ".IR /etc/postfix/main.cf ,", roff escapes undone.
got=$(awk '
    $0 == ".IR /etc/postfix/main.cf ," { found = 1; next }
    found && $0 == ".EX" { inside = 1; next }
    inside && $0 == ".EE" { exit }
    inside { print }
' "$manpage" | sed -e 's/\\-/-/g' -e 's/\\e/\\/g')
settings() { grep -v '^#' <<< "$1"; }
comments() { grep '^#' <<< "$1"; }
check "the man page's main.cf settings equal the document's" "$(settings "$got")" \
    "$(settings "$expected")"
check "the man page keeps each comment, in German" \
    "$(comments "$got" | wc -l) $(comments "$got" | grep -c 'heißt\|Schlüssel')" \
    "$(comments "$expected" | wc -l) 2"
check "both keep subdomains out" "$(grep -c '^parent_domain_matches_subdomains = ' <<< "$got")" 1
finish
