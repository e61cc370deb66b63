# The digest libraries, linked statically: libcrypto for MD5, SHA-1 and SHA-2, and for
# SHA-3 either libgcrypt (with libgpg-error) or libcrypto's EVP interface. The program
# takes only the digest code from each, so it starts without resolving a shared library
# or relocating the rest of them.
#
# LibreSSL, OpenBSD's own libcrypto, offers SHA-3 through EVP alone, and it is all the
# base system has, so with LibreSSL EVP is used. OpenSSL's EVP drags in its provider
# machinery, megabytes of code to relocate at every start, so with OpenSSL libgcrypt
# stays unless POLYSUM_SHA3_FROM_EVP asks for EVP, to run here the code OpenBSD runs.
include(CheckSymbolExists)

find_path(POLYSUM_OPENSSL_INCLUDE_DIR openssl/sha.h REQUIRED)
find_library(POLYSUM_CRYPTO_ARCHIVE NAMES libcrypto.a REQUIRED)

set(CMAKE_REQUIRED_INCLUDES "${POLYSUM_OPENSSL_INCLUDE_DIR}")
check_symbol_exists(LIBRESSL_VERSION_NUMBER openssl/opensslv.h POLYSUM_CRYPTO_IS_LIBRESSL)
unset(CMAKE_REQUIRED_INCLUDES)
option(POLYSUM_SHA3_FROM_EVP
       "Take SHA-3 from libcrypto's EVP interface, not libgcrypt (always so with LibreSSL)" OFF)

add_library(polysum_crypto INTERFACE)
if(POLYSUM_CRYPTO_IS_LIBRESSL OR POLYSUM_SHA3_FROM_EVP)
  set(POLYSUM_SHA3_SOURCE evp_digests.cpp)
  target_include_directories(polysum_crypto SYSTEM INTERFACE ${POLYSUM_OPENSSL_INCLUDE_DIR})
  target_link_libraries(polysum_crypto INTERFACE ${POLYSUM_CRYPTO_ARCHIVE})
  message(STATUS "Digest library: ${POLYSUM_CRYPTO_ARCHIVE}, SHA-3 through EVP")
else()
  find_path(POLYSUM_GCRYPT_INCLUDE_DIR gcrypt.h REQUIRED)
  find_path(POLYSUM_GPG_ERROR_INCLUDE_DIR gpg-error.h REQUIRED)
  find_library(POLYSUM_GCRYPT_ARCHIVE NAMES libgcrypt.a REQUIRED)
  find_library(POLYSUM_GPG_ERROR_ARCHIVE NAMES libgpg-error.a REQUIRED)
  set(POLYSUM_SHA3_SOURCE gcrypt_digests.cpp)
  target_include_directories(
    polysum_crypto SYSTEM INTERFACE ${POLYSUM_OPENSSL_INCLUDE_DIR} ${POLYSUM_GCRYPT_INCLUDE_DIR}
                                    ${POLYSUM_GPG_ERROR_INCLUDE_DIR})
  target_link_libraries(polysum_crypto INTERFACE ${POLYSUM_GCRYPT_ARCHIVE}
                                                 ${POLYSUM_GPG_ERROR_ARCHIVE}
                                                 ${POLYSUM_CRYPTO_ARCHIVE})
  message(STATUS "Digest libraries: ${POLYSUM_CRYPTO_ARCHIVE} ${POLYSUM_GCRYPT_ARCHIVE}")
endif()
add_library(polysum::crypto ALIAS polysum_crypto)
