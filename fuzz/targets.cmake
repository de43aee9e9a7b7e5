# Every fuzz target with the library it reads through. fuzz/CMakeLists.txt builds them for
# libFuzzer; tests/fuzz_seeds runs each seed of fuzz/corpus/ once through them in every build.
set(GREYLIST_FUZZ_TARGETS
    fuzz_lines:core fuzz_text:core fuzz_derivation:core fuzz_import:core fuzz_sort:core
    fuzz_domain:core fuzz_guard:core fuzz_lint:core fuzz_providers:core fuzz_vcard:core
    fuzz_csv:core fuzz_ldif:core fuzz_mail_header:core fuzz_mbox:core fuzz_backup:core
    fuzz_postfix_log:core fuzz_exim_log:core fuzz_journal:core
    fuzz_source_kind:core
    # What greylist-cli prints of names and lines, for terminals and as JSON.
    fuzz_escape:greylist_cli
    # The address-book client's readers of what a server answers and of the netrc file.
    fuzz_multistatus:carddav fuzz_netrc:carddav)

# A fuzz_*.cpp left out of the list would be fuzzed nowhere.
file(GLOB greylist_fuzz_sources RELATIVE ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/fuzz_*.cpp)
foreach(source ${greylist_fuzz_sources})
    string(REPLACE ".cpp" ":" listed ${source})
    if(NOT GREYLIST_FUZZ_TARGETS MATCHES "(^|;)${listed}")
        message(FATAL_ERROR "fuzz/${source} is missing from fuzz/targets.cmake")
    endif()
endforeach()

# greylist_fuzz_target_parts(ENTRY TARGET_VAR LIBRARY_VAR) splits an entry of the list.
macro(greylist_fuzz_target_parts entry target library)
    string(REPLACE ":" ";" greylist_fuzz_parts ${entry})
    list(GET greylist_fuzz_parts 0 ${target})
    list(GET greylist_fuzz_parts 1 ${library})
endmacro()
