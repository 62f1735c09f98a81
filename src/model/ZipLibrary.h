#pragma once
// The functions of libzip that the phrase archives call (PhraseArchive.cpp), looked up
// when the first archive is made or opened rather than bound at start: libzip brings
// the cipher library, whose loading and set-up would otherwise delay every start
// before the keyboard is followed (core/LazyLibrary.h).

#include <QString>

#include <zip.h>

#define QUILLET_ZIP_FUNCTIONS(X) \
    X(zip_close) \
    X(zip_discard) \
    X(zip_error_clear) \
    X(zip_error_code_zip) \
    X(zip_error_fini) \
    X(zip_error_init) \
    X(zip_error_init_with_code) \
    X(zip_error_set) \
    X(zip_error_strerror) \
    X(zip_error_to_data) \
    X(zip_fclose) \
    X(zip_file_add) \
    X(zip_file_get_error) \
    X(zip_file_replace) \
    X(zip_file_set_encryption) \
    X(zip_file_set_external_attributes) \
    X(zip_fopen_index_encrypted) \
    X(zip_fread) \
    X(zip_get_archive_comment) \
    X(zip_get_error) \
    X(zip_get_name) \
    X(zip_get_num_entries) \
    X(zip_name_locate) \
    X(zip_open_from_source) \
    X(zip_set_archive_comment) \
    X(zip_set_file_compression) \
    X(zip_source_buffer) \
    X(zip_source_buffer_create) \
    X(zip_source_close) \
    X(zip_source_error) \
    X(zip_source_filep_create) \
    X(zip_source_free) \
    X(zip_source_function) \
    X(zip_source_keep) \
    X(zip_source_open) \
    X(zip_source_read) \
    X(zip_source_stat) \
    X(zip_stat_index) \
    X(zip_stat_init) \
    X(zip_strerror)

struct TZipLibrary {
#define QUILLET_ZIP_MEMBER(Name) decltype(&::Name) Name = nullptr;
    QUILLET_ZIP_FUNCTIONS(QUILLET_ZIP_MEMBER)
#undef QUILLET_ZIP_MEMBER
};

// libzip's functions, the library opened on the first call; nullptr when the library
// or one of its functions is missing (logged once; Error, when given, says why).
// Thread-safe.
const TZipLibrary* ZipLibrary(QString* Error = nullptr);
